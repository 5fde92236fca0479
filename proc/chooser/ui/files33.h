// TForm17: the chromatogram chooser.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "platform/rtl/shortstring.h"
#include "platform/vcl/controls.h"
#include "platform/vcl/forms.h"
#include "proc/core/state.h"
#include "proc/core/ui/proc_windows.h"

namespace vd::proc {

class TForm17 : public vcl::TForm {
public:
    TForm17(ProcState& state, ProcWindows& windows);

    // The folder the folder list shows.
    std::filesystem::path ShownFolder() const { return DirList->Directory(); }

    void FormCreate() override;
    void FormActivate() override;
    void FormDeactivate() override;
    void FormKeyPress(char& key) override;
    void FormKeyDown(uint16_t& key, vcl::TShiftState shift) override;
    void DirListClick();
    void DirListChange();
    void FileListClick();
    void DriveBoxClick();
    void DriveBoxChange();
    void SpeedButton1Click();
    void SpeedButton4Click();
    void SpeedButton5Click();
    void SpeedButton6Click();
    void SpeedButton7Click();
    void SpeedButton8Click();
    void Edit1KeyPress(char& key);
    void Answer(uint8_t mode);  // 255 open, 254 cancel

    vcl::TDriveComboBox* DriveBox = nullptr;
    vcl::TDirectoryListBox* DirList = nullptr;
    vcl::TFileListBox* FileList = nullptr;
    vcl::TEdit* Edit1 = nullptr;
    vcl::TLabel* Label2 = nullptr;
    vcl::TSpeedButton* SpeedButton1 = nullptr;
    vcl::TSpeedButton* SpeedButton2 = nullptr;
    vcl::TSpeedButton* SpeedButton3 = nullptr;
    vcl::TSpeedButton* SpeedButton4 = nullptr;
    vcl::TSpeedButton* SpeedButton5 = nullptr;
    vcl::TSpeedButton* SpeedButton6 = nullptr;
    vcl::TSpeedButton* SpeedButton7 = nullptr;
    vcl::TSpeedButton* SpeedButton8 = nullptr;

protected:
    void ShowRunNote();
    bool Opens(const std::filesystem::path& file) const;
    void HandOverSelection();
    // The chooser's own boxes: while one is up the window's loss of activation is no
    // hand-over, and its return no new showing.
    void Inform(const std::string& text);
    bool Confirmed(const std::string& text);
    // Runs an action that may fail on a file: the error box, then the window back to idle.
    template <class F>
    void FileAction(F&& f);
    void BackToIdle();
    void ShowFirstFile();
    void EndTyping();
    std::filesystem::path DataDir() const;
    std::vector<std::string> SelectedFiles() const;

    ProcState& st_;
    ProcWindows& windows_;
    rtl::ShortString<255> sectionName_;
    std::string sectionPath_;
    std::filesystem::path sectionDir_;  // the section the clicked entry lies in
    bool sectionInside_ = false;
    int ownBoxes_ = 0;
    bool boxDeactivated_ = false;
    // The comment shown: the current file's, kept apart from the open chromatogram's.
    std::string note_;
    bool handedOver_ = false;
};

}  // namespace vd::proc
