// TForm17: the chromatogram chooser.
#include "files33.h"

#include <cerrno>

#include "common/help_window.h"
#include "platform/rtl/rtl.h"
#include "platform/vcl/dialogs.h"
#include "proc/chooser/sections.h"
#include "proc/chooser/ui/choice.h"
#include "proc/run/run.h"

namespace vd::proc {

namespace fs = std::filesystem;
using rtl::W;

namespace {

vcl::TSpeedButton* Button(QWidget* parent, const char* name, const char* caption, const char* hint,
                          int left, int top) {
    // Captions and hints are written in the source's own encoding; W turns them into the cp1251
    // text used throughout the chooser.
    auto* b = new vcl::TSpeedButton(parent, name, W(caption));
    b->SetHint(W(hint));
    b->SetBounds(left, top, 34, 22);
    return b;
}

}  // namespace

// Only builds and wires the controls. The start folder is settled by FormCreate, and the lists,
// the current file and the mode by FormActivate. The state and the windows are held by reference
// and must outlive the form.
TForm17::TForm17(ProcState& state, ProcWindows& windows)
    : vcl::TForm("Form17", W("Выбор хроматограмм")), st_(state), windows_(windows) {
    SetClientWidth(297);
    SetClientHeight(255);
    SetBorderFixed(true);
    SetStaysOnTop(true);
    // With key preview on, the form gets keys before the focused control, which makes Enter, Esc
    // and W work as shortcuts. It is switched off while a name is typed.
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

    // Short captions stand for the glyphs the buttons had; the hints say the rest.
    const int top = 230;
    SpeedButton1 = Button(this, "SpeedButton1", "?", "Помощь (F1)", 4, top);
    SpeedButton5 = Button(this, "SpeedButton5", "Пер", "Перенести в другой раздел", 40, top);
    SpeedButton6 = Button(this, "SpeedButton6", "Уд", "Удалить", 76, top);
    SpeedButton8 = Button(this, "SpeedButton8", "Нов", "Новый раздел", 112, top);
    SpeedButton4 = Button(this, "SpeedButton4", "Имя", "Переименовать файл", 148, top);
    SpeedButton7 = Button(this, "SpeedButton7", "D/W", "Кодировка комментария (W)", 184, top);
    SpeedButton2 = Button(this, "SpeedButton2", "Отм", "Отмена (Esc)", 220, top);
    SpeedButton3 = Button(this, "SpeedButton3", "Отк", "Открыть (Enter)", 256, top);

    DirList->OnClick = [this] { DirListClick(); };
    DirList->OnChange = [this] { DirListChange(); };
    FileList->OnChange = [this] { FileListClick(); };
    FileList->OnDblClick = [this] { Answer(ChooserOpen); };
    // Choosing a drive is a click on the box followed by the change of its drive.
    DriveBox->OnChange = [this] {
        // The order matters: DriveBoxChange does nothing while a current file is set, and
        // DriveBoxClick clears it.
        DriveBoxClick();
        DriveBoxChange();
    };
    Edit1->OnKeyPress = [this](char& key) { Edit1KeyPress(key); };
    SpeedButton1->OnClick = [this] { SpeedButton1Click(); };
    SpeedButton2->OnClick = [this] { Answer(ChooserCancel); };
    SpeedButton3->OnClick = [this] { Answer(ChooserOpen); };
    SpeedButton4->OnClick = [this] { SpeedButton4Click(); };
    SpeedButton5->OnClick = [this] { SpeedButton5Click(); };
    SpeedButton6->OnClick = [this] { SpeedButton6Click(); };
    SpeedButton7->OnClick = [this] { SpeedButton7Click(); };
    SpeedButton8->OnClick = [this] { SpeedButton8Click(); };
}

fs::path TForm17::DataDir() const {
    return DataDirPath(st_.files);
}

void TForm17::Inform(const std::string& text) {
    // While the count is above zero, FormDeactivate knows that the activation went to a box of the
    // chooser's own and does not hand over the selection.
    ++ownBoxes_;
    vcl::Dialogs::Information(text);
    --ownBoxes_;
}

bool TForm17::Confirmed(const std::string& text) {
    ++ownBoxes_;
    const bool ok = vcl::Dialogs::ConfirmOkCancel(text) == vcl::mrOk;
    --ownBoxes_;
    return ok;
}

// Runs one disk operation and turns an exception into a message. It then returns normally, so the
// code after a call runs on failure too; callers rely on this to clear the edit box or reset the
// mode.
template <class F>
void TForm17::FileAction(F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        // What was done before the failure stays done; the lists show it and the window
        // goes back to choosing.
        ++ownBoxes_;
        vcl::Dialogs::ShowException(e);
        --ownBoxes_;
        BackToIdle();
    }
}

void TForm17::BackToIdle() {
    std::error_code ec;
    // If the section folder itself has gone, the lists stay as they were, but the mode still
    // returns to idle.
    if (fs::is_directory(DataDir(), ec)) {
        vcl::Guard([&] {
            DirList->SetDirectory(DataDir());
            DirList->Update();
            FileList->SetDirectory(DataDir());
        });
    }
    EndTyping();
}

void TForm17::EndTyping() {
    // Undoes what the new-section and rename buttons set up.
    SetKeyPreview(true);
    st_.view.ClickMode = ChooserIdle;
}

// After files left the section: its first file becomes the current one, or none is.
void TForm17::ShowFirstFile() {
    ProgramFiles& f = st_.files;
    if (FileList->ItemCount() > 0) {
        // ShowRunNote works from st_.files, so the current name has to be stored before it is
        // called.
        f.ChromFileName = FileList->Item(0);
        Edit1->SetText(f.ChromFileName.str());
        ShowRunNote();
    } else {
        f.ChromFileName = "";
        // The stored note is emptied along with the label; otherwise SpeedButton7Click would bring
        // back the note of a file that has left.
        note_.clear();
        Edit1->SetText("");
        Label2->SetCaption("");
    }
}

std::vector<std::string> TForm17::SelectedFiles() const {
    std::vector<std::string> names;
    for (int i = 0; i < FileList->ItemCount(); ++i)
        if (FileList->Selected(i)) names.push_back(FileList->Item(i));
    return names;
}

bool TForm17::Opens(const fs::path& file) const {
    const auto found = rtl::FindPath(file);
    std::error_code ec;
    return found && fs::is_regular_file(*found, ec);
}

void TForm17::FormCreate() {
    const auto dir = rtl::FindPath(DataDirPath(st_.files));
    std::error_code ec;
    if (dir && fs::is_directory(*dir, ec)) {
        DriveBox->SetDrive(*dir);
    } else {
        // A drive folder whose name cp1251 cannot spell leaves the working folder remembered.
        st_.files.DataDir = rtl::TryCp1251NameOf(rtl::DriveC()).value_or(st_.files.WorkDir.str());
        DriveBox->SetDrive(rtl::DriveC());
    }
}

void TForm17::FormActivate() {
    // The activation has come back from one of the chooser's own boxes. Running the rest would
    // clear the marked files and the mode in the middle of an operation, and would save
    // HelpChooser over the topic to be restored later.
    if (boxDeactivated_) {
        boxDeactivated_ = false;
        return;
    }
    handedOver_ = false;
    SetKeyPreview(true);
    ViewStateRecord& v = st_.view;
    ProgramFiles& f = st_.files;
    v.SavedHelpTopic = v.HelpTopic;
    v.HelpTopic = HelpChooser;
    FileList->SetMask("*.hrm");
    auto dir = rtl::FindPath(DataDirPath(f));
    std::error_code ec;
    if (!dir || !fs::is_directory(*dir, ec)) {
        Inform(W("Раздел отсутствует."));
        f.DataDir = f.WorkDir.str();
        f.ChromFileName = "";
        // Gives `dir` a value even when FindPath found nothing, so the dereferences below hold.
        dir = WorkDirPath(f);
    }
    DirList->SetDirectory(*dir);
    FileList->SetDirectory(*dir);
    v.ClickMode = ChooserIdle;
    if (FileList->ItemCount() == 0) {
        f.ChromFileName = "";
        return;
    }
    bool found = false;
    for (int i = 0; i < FileList->ItemCount() && !found; ++i)
        found = FileList->Item(i) == f.ChromFileName.str();
    // A remembered file that is not in the list gives way to the first one.
    if (!found) f.ChromFileName = FileList->Item(0);
    // Kept aside because the list's OnChange handler rewrites ChromFileName; the name is put back
    // once the list has been set up.
    const std::string name = f.ChromFileName.str();
    FileList->SetFileName(*dir / rtl::HostPathOf(name));
    // With nothing marked, ChooseBatch falls back to the current file alone, so Enter straight
    // after opening the window takes that one file.
    FileList->ClearSelection();
    FileList->SetFocus();
    f.ChromFileName = name;
    Edit1->SetText(name);
    ShowRunNote();
}

// The comment of the current file, read from the file itself.
void TForm17::ShowRunNote() {
    // A damaged file shows no note: opening it reports the damage.
    note_.clear();
    try {
        note_ = ReadRunNote(st_.files);
    } catch (const rtl::InOutError& e) {
        // Codes other than EINVAL are passed on to the caller. The label is set first, to the
        // emptied note, so the previous file's comment does not stay on screen.
        if (e.Code() != EINVAL) {
            Label2->SetCaption(note_);
            throw;
        }
    }
    Label2->SetCaption(note_);
}

void TForm17::DirListClick() {
    const int i = DirList->ItemIndex();
    if (i < 0) return;
    sectionName_ = DirList->Items()[static_cast<std::size_t>(i)];
    // The folder is remembered as it was at the click, and a later delete works on this copy.
    sectionDir_ = DataDir();
    // Only the entries below the shown folder are sections of it; the chain above names
    // folders that hold the current section.
    sectionInside_ = i > 0 && DirList->ItemPath(i).parent_path() == DirList->Directory();
    sectionPath_ = st_.files.DataDir.str() + "/" + sectionName_.str();
    uint8_t& mode = st_.view.ClickMode;
    // From idle, a click makes the delete button mean this section instead of the marked files.
    // During a move it names the destination, and a further click replaces it. The typing modes
    // are left alone.
    if (mode == ChooserIdle)
        mode = ChooserSectionClicked;
    else if (mode == ChooserMoveWaiting || mode == ChooserMoveTarget)
        mode = ChooserMoveTarget;
}

void TForm17::DirListChange() {
    uint8_t& mode = st_.view.ClickMode;
    // While a destination is being browsed, DataDir and the file list must keep showing the source
    // section, because the marked files are read from that list when the move is carried out.
    if (mode != ChooserIdle && mode != ChooserSectionClicked) return;
    ProgramFiles& f = st_.files;
    f.DataDir = rtl::Cp1251NameOf(DirList->Directory());
    FileList->SetDirectory(DataDirPath(f));
    // The current name survives the change of folder only if the new section has a file of that
    // name as well.
    if (f.ChromFileName.empty() || !Opens(DataDirPath(f) / rtl::HostPathOf(f.ChromFileName.str())))
        f.ChromFileName = "";
    Edit1->SetText(f.ChromFileName.str());
    // Entering a folder ends the "section clicked" state, so the delete button goes back to
    // meaning files.
    mode = ChooserIdle;
}

void TForm17::FileListClick() {
    ProgramFiles& f = st_.files;
    // An empty path means that no file is current; the item index is then not used.
    const fs::path file = FileList->FileName();
    // The name below the section, as the chooser keeps it: at most 32 characters.
    f.ChromFileName =
        file.empty() ? std::string() : FileList->Item(FileList->ItemIndex()).substr(0, 32);
    Edit1->SetText(f.ChromFileName.str());
    if (!f.ChromFileName.empty()) ShowRunNote();
}

void TForm17::DriveBoxClick() {
    st_.files.ChromFileName = "";
}

void TForm17::DriveBoxChange() {
    if (!st_.files.ChromFileName.empty()) return;
    const fs::path root = DriveBox->Drive();
    std::error_code ec;
    // A drive whose root cannot be reached leaves the folder list where it was.
    if (!root.empty() && fs::is_directory(root, ec)) DirList->SetDrive(root);
}

void TForm17::SpeedButton1Click() {
    if (windows_.Form2) windows_.Form2->ShowTopic(st_.view.HelpTopic);
}

void TForm17::SpeedButton8Click() {
    st_.view.ClickMode = ChooserNewSection;
    Edit1->SetText(W("Новый раздел"));
    Edit1->SetFocus();
    // Enter now goes to Edit1KeyPress, which makes the section, instead of opening a file, and a
    // "w" can be typed as part of the name.
    SetKeyPreview(false);
}

void TForm17::SpeedButton4Click() {
    // Without a current file there is nothing to rename.
    if (st_.files.ChromFileName.empty()) return;
    Edit1->SetFocus();
    st_.view.ClickMode = ChooserNewFileName;
    SetKeyPreview(false);
}

void TForm17::Edit1KeyPress(char& key) {
    if (key != '\r') return;
    uint8_t& mode = st_.view.ClickMode;
    if (mode != ChooserNewSection && mode != ChooserNewFileName) return;
    // Zeroing the key marks Enter as handled, so nothing further acts on it.
    key = 0;
    ProgramFiles& f = st_.files;
    // A copy, since the branches below overwrite the text of the edit box.
    const std::string typed = Edit1->Text();
    if (mode == ChooserNewSection) {
        FileAction([&] {
            if (!IsPlainName(typed))
                Inform(BadNameText(typed));
            else if (!CreateSection(DataDir(), typed))
                Inform(SectionExistsText(typed));
            else
                DirList->Update();
        });
        Edit1->SetText("");
    } else {
        FileAction([&] {
            if (!IsPlainName(typed)) {
                Inform(BadNameText(typed));
                Edit1->SetText(f.ChromFileName.str());
            } else if (RenameFile(DataDir(), f.ChromFileName.str(), typed)) {
                // The list is refreshed before the new name is stored, because its handler can
                // write ChromFileName too.
                FileList->Update();
                f.ChromFileName = typed;
                // Shown from the stored field and not from `typed`, so the box holds the name as
                // the state keeps it.
                Edit1->SetText(f.ChromFileName.str());
            } else {
                Inform(FileExistsText(typed));
                Edit1->SetText(f.ChromFileName.str());
            }
        });
    }
    // Reached after success, refusal and failure alike: one Enter ends the typing, and another
    // attempt starts from the button.
    EndTyping();
}

void TForm17::SpeedButton6Click() {
    uint8_t& mode = st_.view.ClickMode;
    if (mode == ChooserSectionClicked) {
        // This mode is neither idle nor "section clicked", so DirListChange ignores changes of the
        // folder list while the section is being removed.
        mode = ChooserSectionRemoved;
        FileAction([&] {
            // An entry of the chain above is refused before the question is asked; FileAction
            // shows the error.
            if (!sectionInside_) throw rtl::InOutError(sectionPath_, ENOENT, "rmdir");
            if (Confirmed(DeleteSectionQuestion(sectionName_.str()))) {
                DeleteSection(sectionDir_, sectionName_.str());
                DirList->Update();
            }
        });
        mode = ChooserIdle;
        return;
    }
    // The names are fixed before the question, so the count shown and the files erased agree.
    const std::vector<std::string> names = SelectedFiles();
    if (names.empty()) return;
    if (!Confirmed(DeleteFilesQuestion(static_cast<int>(names.size())))) return;
    FileAction([&] {
        DeleteFiles(DataDir(), names);
        // ShowFirstFile reads the list, so the list must be refreshed first. If an erase fails,
        // both steps are skipped and BackToIdle reloads the lists.
        FileList->Update();
        ShowFirstFile();
    });
}

void TForm17::SpeedButton5Click() {
    uint8_t& mode = st_.view.ClickMode;
    // A move takes two presses. The first sends the folder list to the data folder and waits; a
    // click on a folder then sets ChooserMoveTarget, and the second press moves the files.
    if (mode != ChooserMoveTarget) {
        // Relies on the numeric order of the mode constants: lower modes start the waiting, the
        // others are kept. It is set before the folder list moves, so that DirListChange leaves
        // the source section alone.
        if (mode < ChooserMoveWaiting) mode = ChooserMoveWaiting;
        FileAction([&] {
            const auto folder = MoveBrowseFolder(st_.files.DataDir.str());
            DirList->SetDirectory(folder ? *folder : DirList->Drive());
        });
        Edit1->SetText("");
        Label2->SetCaption(W("Укажите раздел назначения"));
        return;
    }
    // The clicked entry stands for its folder, also where it is one of the chain above.
    const int i = DirList->ItemIndex();
    // With no entry current, the folder shown is the destination.
    const fs::path destination = i >= 0 ? DirList->ItemPath(i) : DirList->Directory();
    const std::vector<std::string> names = SelectedFiles();
    FileAction([&] {
        for (const std::string& name : names) {
            bool clash = false;
            const std::string target = MoveTargetName(destination, name, clash);
            // Declining skips this file only and the loop goes on. A failed move ends the loop,
            // and the files moved before it stay in the destination.
            if (clash && !Confirmed(MoveRenameQuestion(name, target))) continue;
            MoveFile(DataDir(), name, destination, target);
        }
    });
    // A separate action, so the lists are reloaded and a current file chosen even when the move
    // above failed.
    FileAction([&] {
        FileList->SetDirectory(DataDir());
        ShowFirstFile();
        DirList->SetDirectory(DataDir());
    });
    mode = ChooserIdle;
}

void TForm17::SpeedButton7Click() {
    // Converts the stored note, not the caption, so a second press gives the same text instead of
    // converting it twice.
    Label2->SetCaption(rtl::DosLettersToWin(note_));
}

void TForm17::FormKeyPress(char& key) {
    if (key == '\r') {
        key = 0;
        Answer(ChooserOpen);
    } else if (key == 27) {
        key = 0;
        Answer(ChooserCancel);
    } else if (key == 'W' || key == 'w') {
        key = 0;
        SpeedButton7Click();
    }
}

void TForm17::FormKeyDown(uint16_t& key, vcl::TShiftState shift) {
    // F1 together with a modifier key is left unhandled.
    if (key == vcl::VK_F1 && shift == 0) {
        key = 0;
        SpeedButton1->Click();
    }
}

void TForm17::Answer(uint8_t mode) {
    // Set before Hide, because hiding can run FormDeactivate at once, and the hand-over reads the
    // mode to tell cancel from open.
    st_.view.ClickMode = mode;
    if (mode == ChooserCancel) {
        st_.view.SecondLoad = false;
        st_.view.SubtractMode = false;
    }
    Hide();
    // Hiding takes the activation away; where the window system sends no such event the
    // hand-over still happens, once.
    if (!handedOver_) HandOverSelection();
}

void TForm17::FormDeactivate() {
    if (ownBoxes_ > 0) {
        boxDeactivated_ = true;
        return;
    }
    // Switching to another window counts as an answer too: unless the mode is ChooserCancel, the
    // current selection is handed over.
    if (!handedOver_) HandOverSelection();
}

void TForm17::HandOverSelection() {
    // Set first, so that a deactivation during the steps below cannot start a second hand-over.
    handedOver_ = true;
    ViewStateRecord& v = st_.view;
    ProgramFiles& f = st_.files;
    // Comes before the early returns, so the help topic is restored on cancel and on refusal as
    // well.
    v.HelpTopic = v.SavedHelpTopic;
    if (v.ClickMode == ChooserCancel) {
        v.OverlayCount = 0;
        return;
    }
    if (FileList->ItemCount() == 0) return;
    std::vector<std::string> selected;
    for (int i = 0; i < FileList->ItemCount(); ++i)
        if (FileList->Selected(i)) selected.push_back(FileList->Item(i));
    // Zero means that no file is marked and none is current.
    if (ChooseBatch(f, selected) == 0) return;
    if (!Opens(DataDirPath(f) / rtl::HostPathOf(f.ChromFileName.str()))) {
        Inform(W("Нет указанного файла или раздела."));
        return;
    }
    for (int i = 1; i <= f.BatchSize; ++i) {
        // BatchNames is counted from 1. For a single file the name comes from ChromFileName,
        // because with nothing marked ChooseBatch sets the size to 1 without filling a slot.
        const std::string name = f.BatchSize > 1 ? f.BatchNames[i].str() : f.ChromFileName.str();
        // One file still being recorded refuses the whole series, not just that file.
        if (BeingRecorded(rtl::Resolve(DataDirPath(f) / rtl::HostPathOf(name)))) {
            Inform(BeingRecordedText(name));
            return;
        }
    }
    // Reached only when the checks above have passed; on the earlier returns the receiver is not
    // called.
    if (windows_.AcceptSelection) windows_.AcceptSelection();
}

}  // namespace vd::proc
