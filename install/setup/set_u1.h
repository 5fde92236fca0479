// TForm1 of setup: the installation window.
#pragma once
#include <filesystem>
#include <string>

#include "platform/vcl/vcl.h"

namespace vd::setup {

class TForm1 : public vcl::TForm {
public:
    TForm1();
    // Must run before either button handler: it sets the working folder they return to.
    void FormCreate() override;
    void Button1Click();
    void Button2Click();

    // Empty until FormCreate has run.
    const std::filesystem::path& WorkDir() const { return workDir_; }

    vcl::TLabel* Label1;
    vcl::TLabel* Label2;
    vcl::TLabel* Label3;
    vcl::TEdit* Edit1;
    vcl::TComboBox* ComboBox1;
    vcl::TEdit* Edit2;
    vcl::TButton* Button1;
    vcl::TButton* Button2;

private:
    // The folder that was current when FormCreate began, not when the window was constructed.
    std::filesystem::path workDir_;
};

}  // namespace vd::setup
