// TForm1 of vdcheck: the table of the installation's files against the manifest.
#pragma once
#include <filesystem>
#include <string>

#include "platform/vcl/vcl.h"

namespace vd::check {

class TForm1 : public vcl::TForm {
public:
    TForm1();
    void FormCreate() override;

    vcl::TStringGrid* StringGrid1;

private:
    static constexpr int kDesignedWidth = 360;
    void FillTable();
    void Put(int col, int row, const std::string& text);
    void FitWindow();

    std::filesystem::path startDir_;
    std::string folderName_;  // up to 16 characters
    uint16_t fileLines_ = 0;
    bool mismatch_ = false;
};

}  // namespace vd::check
