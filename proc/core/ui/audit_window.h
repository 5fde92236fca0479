// TForm18: the log of changes of the working folder, newest first, each file checked against
// its last record.
#pragma once
#include <string>
#include <vector>

#include "platform/vcl/controls.h"
#include "platform/vcl/forms.h"
#include "proc/core/state.h"

namespace vd::proc {

class TForm18 : public vcl::TForm {
public:
    explicit TForm18(ProcState& state);

    void FormActivate() override;
    void FormKeyDown(uint16_t& key, vcl::TShiftState shift) override;
    void ComboBox1Change();
    // The log read again; the file chosen stays chosen while the log still names it.
    void Reload();

    vcl::TComboBox* ComboBox1 = nullptr;  // "Все файлы" or one file
    vcl::TListBox* ListBox1 = nullptr;    // the records
    vcl::TLabel* Label1 = nullptr;        // what the check found

private:
    void ShowRecords();
    ProcState& st_;
    std::vector<std::string> files_;  // as the log names them, in the order of ComboBox1 from 1
};

}  // namespace vd::proc
