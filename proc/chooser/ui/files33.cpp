// TForm17: the chromatogram chooser.
#include "files33.h"

#include "common/help_window.h"
#include "platform/rtl/rtl.h"
#include "platform/vcl/dialogs.h"
#include "proc/chooser/ui/choice.h"
#include "proc/core/run.h"

namespace vd::proc {

namespace fs = std::filesystem;
using rtl::W;

namespace {

constexpr uint8_t kIdle = 0;
constexpr uint8_t kSectionClicked = 2;
constexpr uint8_t kMoveWaiting = 4;
constexpr uint8_t kMoveTarget = 5;
constexpr uint8_t kCancel = 254;
constexpr uint8_t kOpen = 255;

vcl::TSpeedButton* Button(QWidget* parent, const char* name, const char* caption, const char* hint,
                          int left, int top) {
    auto* b = new vcl::TSpeedButton(parent, name, W(caption));
    b->SetHint(W(hint));
    b->SetBounds(left, top, 34, 22);
    return b;
}

}  // namespace

TForm17::TForm17(ProcState& state, ProcWindows& windows)
    : vcl::TForm("Form17", W("Выбор хроматограмм")), st_(state), windows_(windows) {
    SetClientWidth(297);
    SetClientHeight(255);
    SetBorderFixed(true);
    SetStaysOnTop(true);
    SetKeyPreview(true);

    DriveBox = new vcl::TDriveComboBox(this, "DriveBox");
    DriveBox->SetBounds(4, 4, 140, 22);
    DirList = new vcl::TDirectoryListBox(this, "DirList");
    DirList->SetBounds(4, 30, 140, 150);
    FileList = new vcl::TFileListBox(this, "FileList");
    FileList->SetBounds(150, 4, 143, 176);
    FileList->SetMultiSelect(true);
    FileList->SetMask("*.hrm");
    Edit1 = new vcl::TEdit(this, "Edit1");
    Edit1->SetBounds(4, 184, 289, 22);
    Label2 = new vcl::TLabel(this, "Label2");
    Label2->SetAutoSize(false);
    Label2->SetBounds(4, 208, 289, 18);
    vcl::TFont navy = Label2->Font();
    navy.Color = vcl::clNavy;
    Label2->SetFont(navy);

    const int top = 230;
    SpeedButton1 = Button(this, "SpeedButton1", "?", "Помощь (F1)", 4, top);
    SpeedButton5 = Button(this, "SpeedButton5", "", "Перенести в другой раздел", 40, top);
    SpeedButton6 = Button(this, "SpeedButton6", "", "Удалить", 76, top);
    SpeedButton8 = Button(this, "SpeedButton8", "", "Новый раздел", 112, top);
    SpeedButton4 = Button(this, "SpeedButton4", "", "Переименовать файл", 148, top);
    SpeedButton7 = Button(this, "SpeedButton7", "D/W", "Кодировка комментария (W)", 184, top);
    SpeedButton2 = Button(this, "SpeedButton2", "", "Отмена (Esc)", 220, top);
    SpeedButton3 = Button(this, "SpeedButton3", "", "Открыть (Enter)", 256, top);

    DirList->OnClick = [this] { DirListClick(); };
    DirList->OnChange = [this] { DirListChange(); };
    FileList->OnChange = [this] { FileListClick(); };
    FileList->OnDblClick = [this] { Answer(kOpen); };
    DriveBox->OnChange = [this] { DriveBoxChange(); };
    SpeedButton1->OnClick = [this] {
        if (windows_.Form2) windows_.Form2->ShowTopic(st_.view.HelpTopic);
    };
    SpeedButton2->OnClick = [this] { Answer(kCancel); };
    SpeedButton3->OnClick = [this] { Answer(kOpen); };
    SpeedButton7->OnClick = [this] { SpeedButton7Click(); };
}

bool TForm17::Opens(const fs::path& file) const {
    const auto found = rtl::FindPath(file);
    std::error_code ec;
    return found && fs::is_regular_file(*found, ec);
}

void TForm17::FormCreate() {
    const auto dir = rtl::FindPath(st_.files.DataDir.str());
    std::error_code ec;
    if (dir && fs::is_directory(*dir, ec)) {
        DriveBox->SetDrive(*dir);
    } else {
        st_.files.DataDir = rtl::DriveC().string();
        DriveBox->SetDrive(rtl::DriveC());
    }
}

void TForm17::FormActivate() {
    handedOver_ = false;
    ViewStateRecord& v = st_.view;
    ProgramFiles& f = st_.files;
    v.SavedHelpTopic = v.HelpTopic;
    v.HelpTopic = 39;
    FileList->SetMask("*.hrm");
    auto dir = rtl::FindPath(f.DataDir.str());
    std::error_code ec;
    if (!dir || !fs::is_directory(*dir, ec)) {
        vcl::Dialogs::Information(W("Раздел отсутствует."));
        f.DataDir = f.WorkDir.str();
        f.ChromFileName = "";
        dir = fs::path(f.WorkDir.str());
    }
    DirList->SetDirectory(*dir);
    FileList->SetDirectory(*dir);
    v.ClickMode = kIdle;
    if (FileList->ItemCount() == 0) {
        f.ChromFileName = "";
        return;
    }
    bool found = false;
    for (int i = 0; i < FileList->ItemCount() && !found; ++i)
        found = FileList->Item(i) == f.ChromFileName.str();
    if (!found) f.ChromFileName = FileList->Item(0);
    const std::string name = f.ChromFileName.str();
    FileList->SetFileName(*dir / name);
    FileList->ClearSelection();
    FileList->SetFocus();
    f.ChromFileName = name;
    Edit1->SetText(name);
    ShowRunNote();
}

// The comment of the current file, read from the file itself.
void TForm17::ShowRunNote() {
    note_ = ReadRunNote(st_.files);
    Label2->SetCaption(note_);
}

void TForm17::DirListClick() {
    const int i = DirList->ItemIndex();
    if (i < 0) return;
    sectionName_ = DirList->Items()[static_cast<std::size_t>(i)];
    sectionPath_ = st_.files.DataDir.str() + "/" + sectionName_.str();
    uint8_t& mode = st_.view.ClickMode;
    if (mode == kIdle)
        mode = kSectionClicked;
    else if (mode == kMoveWaiting || mode == kMoveTarget)
        mode = kMoveTarget;
}

void TForm17::DirListChange() {
    uint8_t& mode = st_.view.ClickMode;
    if (mode != kIdle && mode != kSectionClicked) return;
    ProgramFiles& f = st_.files;
    f.DataDir = DirList->Directory().string();
    FileList->SetDirectory(f.DataDir.str());
    if (f.ChromFileName.empty() || !Opens(fs::path(f.DataDir.str()) / f.ChromFileName.str()))
        f.ChromFileName = "";
    Edit1->SetText(f.ChromFileName.str());
    mode = kIdle;
}

void TForm17::FileListClick() {
    ProgramFiles& f = st_.files;
    const fs::path file = FileList->FileName();
    // The name below the section, as the chooser keeps it: at most 32 characters.
    f.ChromFileName =
        file.empty() ? std::string() : FileList->Item(FileList->ItemIndex()).substr(0, 32);
    Edit1->SetText(f.ChromFileName.str());
    if (!f.ChromFileName.empty()) ShowRunNote();
}

void TForm17::DriveBoxChange() {
    st_.files.ChromFileName = "";
    const fs::path root = DriveBox->Drive();
    std::error_code ec;
    if (!root.empty() && fs::is_directory(root, ec)) DirList->SetDrive(root);
}

void TForm17::SpeedButton7Click() {
    Label2->SetCaption(rtl::DosLettersToWin(note_));
}

void TForm17::FormKeyPress(char& key) {
    if (key == '\r') {
        key = 0;
        Answer(kOpen);
    } else if (key == 27) {
        key = 0;
        Answer(kCancel);
    } else if (key == 'W' || key == 'w') {
        key = 0;
        SpeedButton7Click();
    }
}

void TForm17::FormKeyDown(uint16_t& key, vcl::TShiftState shift) {
    if (key == vcl::VK_F1 && shift == 0) {
        key = 0;
        SpeedButton1->Click();
    }
}

void TForm17::Answer(uint8_t mode) {
    st_.view.ClickMode = mode;
    if (mode == kCancel) {
        st_.view.SecondLoad = false;
        st_.view.SubtractMode = false;
    }
    Hide();
    // Hiding takes the activation away; where the window system sends no such event the
    // hand-over still happens, once.
    if (!handedOver_) HandOverSelection();
}

void TForm17::FormDeactivate() {
    if (!handedOver_) HandOverSelection();
}

void TForm17::HandOverSelection() {
    handedOver_ = true;
    ViewStateRecord& v = st_.view;
    ProgramFiles& f = st_.files;
    v.HelpTopic = v.SavedHelpTopic;
    if (v.ClickMode == kCancel) {
        v.OverlayCount = 0;
        return;
    }
    if (FileList->ItemCount() == 0) return;
    std::vector<std::string> selected;
    for (int i = 0; i < FileList->ItemCount(); ++i)
        if (FileList->Selected(i)) selected.push_back(FileList->Item(i));
    if (ChooseBatch(f, selected) == 0) return;
    if (!Opens(fs::path(f.DataDir.str()) / f.ChromFileName.str())) {
        vcl::Dialogs::Information(W("Нет указанного файла или раздела."));
        return;
    }
    if (windows_.AcceptSelection) windows_.AcceptSelection();
}

}  // namespace vd::proc
