// TForm1 of setup: the installation window.
#include "install/setup/set_u1.h"

#include "install/setup/installer.h"
#include "platform/rtl/rtl.h"

namespace vd::setup {

// Builds the controls and wires the buttons but reads nothing from disk; the folder, type and
// clock are filled in by FormCreate.
TForm1::TForm1() : TForm("Form1", rtl::W("Установка программы Ведалит-6")) {
    SetClientWidth(330);
    SetClientHeight(200);
    SetBorderFixed(true);
    Label1 = new vcl::TLabel(this, "Label1", rtl::W("Рабочая директория программы"));
    Label1->SetBounds(16, 8, 300, 16);
    Edit1 = new vcl::TEdit(this, "Edit1");
    Edit1->SetBounds(16, 26, 298, 22);
    Edit1->SetReadOnly(true);
    Label2 = new vcl::TLabel(this, "Label2", rtl::W("Компьютер"));
    Label2->SetBounds(16, 56, 140, 16);
    ComboBox1 = new vcl::TComboBox(this, "ComboBox1");
    ComboBox1->SetBounds(16, 74, 145, 22);
    // These are suggestions only: FormCreate sets the text straight from "comput.dat", and
    // whatever text stands there at installation is recorded.
    ComboBox1->SetItems({rtl::W("486 DX"), rtl::W("Pentium"), rtl::W("Pentium MMX"),
                         rtl::W("Pentium II"), rtl::W("Pentium III и выше")});
    Label3 = new vcl::TLabel(this, "Label3", rtl::W("Тактовая частота, МГц"));
    Label3->SetBounds(176, 56, 140, 16);
    Edit2 = new vcl::TEdit(this, "Edit2");
    Edit2->SetBounds(176, 74, 138, 22);
    Button1 = new vcl::TButton(this, "Button1", rtl::W("Установить"));
    Button1->SetBounds(48, 150, 100, 28);
    Button1->OnClick = [this] { Button1Click(); };
    Button2 = new vcl::TButton(this, "Button2", rtl::W("Отмена"));
    Button2->SetBounds(182, 150, 100, 28);
    Button2->OnClick = [this] { Button2Click(); };
}

void TForm1::FormCreate() {
    // Taken before the change to "space" below, because both buttons return to this folder and
    // Button1Click derives its paths from it.
    workDir_ = rtl::CurrentDir();
    Edit1->SetText(rtl::Utf8ToCp1251(workDir_.string()));
    rtl::fs::path space = rtl::Resolve(workDir_ / "space");
    // The current folder stays "space" while the window is open, until one of the buttons restores
    // it.
    rtl::ChDir(space);
    // A missing "comput.dat" throws here, which leaves the type and clock fields unfilled.
    ComputerSettings s = ReadComput(space);
    ComboBox1->SetText(s.type);
    Edit2->SetText(rtl::Str(int64_t(s.mhz)));
}

void TForm1::Button1Click() {
    // Whatever fails, the working folder is current again afterwards.
    {
        // The guard's block ends before the message and Close, so both run with the working folder
        // current again.
        rtl::DirGuard back(workDir_);
        rtl::ChDir(rtl::DriveC());
        // The batch file in the working folder's code page: a folder named in Cyrillic
        // stays readable to the start-up.
        EditAutoexec(rtl::AutoexecPath(), rtl::Cp1251NameOf(workDir_));
        rtl::fs::path space = rtl::Resolve(workDir_ / "space");
        rtl::ChDir(space);
        // Reached only if the batch file was edited, so a failure there leaves both settings files
        // as they were. ClockMHz turns an unusable entry into 150 before it is stored.
        WriteSettings(space, ComboBox1->Text(), ClockMHz(Edit2->Text()));
    }
    vcl::Dialogs::Warning(rtl::W("Теперь перезагрузите компьютер"));
    Close();
}

// FormCreate left "space" current, so cancelling has to go back explicitly.
void TForm1::Button2Click() {
    rtl::ChDir(workDir_);
    Close();
}

}  // namespace vd::setup
