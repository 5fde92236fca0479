// TForm10: the HTML protocol settings window.
#include "html_settings.h"

#include "platform/rtl/rtl.h"

namespace vd::proc {

namespace fs = std::filesystem;
using rtl::W;

// Edits the HTML protocol settings of the work folder and shortens a chosen template path to the
// name stored there. TForm10 reads the settings on activation and writes them on deactivation; in
// between, its handlers update settings_ one field at a time: the template from the file dialog,
// the number on leaving its edit, the operator on Enter, the medium through ShowMedium. While
// active it also replaces the shared help topic, keeping the old one in the view's single saved
// slot.
std::string TemplateNameOf(const fs::path& chosen) {
    const std::string path = rtl::Cp1251NameOf(chosen);
    // The search runs on a lower-case copy, so "Doc" matches too, but the name is cut from path to
    // keep its case. In cp1251 a character is one byte, so a position holds in both.
    const std::string lower = rtl::LowerCp1251(path);
    // The last match counts: "/doc/x/doc/a.htm" gives "a.htm". The 5 added below is the length of
    // "/doc/".
    const std::size_t at = lower.rfind("/doc/");
    const std::string name =
        at == std::string::npos ? rtl::Cp1251NameOf(chosen.filename()) : path.substr(at + 5);
    // The limit includes any subfolder and the extension: "abcdefgh.htm" just fits with its 12
    // characters.
    return name.substr(0, 12);
}

TForm10::TForm10(ProcState& state, ProcWindows& windows)
    : vcl::TForm("Form10", W("Протоколы HTML")), st_(state), windows_(windows) {
    SetClientWidth(330);
    SetClientHeight(150);
    auto label = [this](const char* name, const char* text, int x, int y) {
        auto* l = new vcl::TLabel(this, name, W(text));
        l->SetBounds(x, y, 120, 16);
        return l;
    };
    label("Label2", "Бланк:", 8, 12);
    Label1 = label("Label1", "", 110, 12);
    label("Label4", "Среда:", 8, 36);
    Label5 = label("Label5", "", 110, 36);
    label("Label3", "Номер протокола:", 8, 62);
    Edit1 = new vcl::TEdit(this, "Edit1");
    Edit1->SetBounds(150, 58, 80, 22);
    label("Label6", "Подпись:", 8, 90);
    Edit2 = new vcl::TEdit(this, "Edit2");
    Edit2->SetBounds(110, 86, 120, 22);
    Edit2->SetHint(W("Подпись под протоколом"));
    Edit2->SetMaxLength(16);
    auto button = [this](const char* name, const char* caption, const char* hint, int x) {
        auto* b = new vcl::TSpeedButton(this, name, W(caption));
        b->SetHint(W(hint));
        b->SetBounds(x, 118, 70, 25);
        return b;
    };
    SpeedButton1 = button("SpeedButton1", "Бланк", "Выбор готового бланка", 8);
    SpeedButton3 = button("SpeedButton3", "Среда", "Обследуемые среды", 84);
    SpeedButton5 = button("SpeedButton5", "Суммы", "Выборочные суммы", 160);
    SpeedButton2 = button("SpeedButton2", "?", "Справка", 270);
    // The helper makes buttons 70 wide, which from 270 would end at 340, beyond the client width
    // of 330; 25 ends at 295.
    SpeedButton2->SetWidth(25);
    SpeedButton1->OnClick = [this] { SpeedButton1Click(); };
    SpeedButton3->OnClick = [this] {
        // The pointer is read at the click, so a window created later is found and a null one is
        // ignored.
        if (windows_.Form11) windows_.Form11->Show();
    };
    SpeedButton5->OnClick = [this] {
        if (windows_.Form12) windows_.Form12->Show();
    };
    SpeedButton2->OnClick = [this] {
        if (ShowHelp) ShowHelp(st_.view.HelpTopic);
    };
    Edit2->OnKeyPress = [this](char& key) { Edit2KeyPress(key); };
    Edit1->OnExit = [this] { Edit1Exit(); };
}

void TForm10::FormActivate() {
    settings_ = ReadProtocolSettings(WorkDirPath(st_.files));
    Label1->SetCaption(settings_.Template.str());
    Label5->SetCaption(settings_.Medium.str());
    Edit2->SetText(settings_.Operator.str());
    Edit1->SetText(rtl::Str(settings_.Number));
    st_.view.SavedHelpTopic = st_.view.HelpTopic;
    st_.view.HelpTopic = 25;
}

void TForm10::FormDeactivate() {
    // Called directly so that the number is current even if Edit1 has not lost the focus.
    Edit1Exit();
    WriteProtocolSettings(WorkDirPath(st_.files), settings_);
    st_.view.HelpTopic = st_.view.SavedHelpTopic;
}

void TForm10::SpeedButton1Click() {
    vcl::FileDialogOptions o;
    o.Title = W("Выбор бланка");
    o.Filter = "*.htm |*.htm";
    o.InitialDir = rtl::Resolve(WorkDirPath(st_.files) / "doc");
    o.FileName = settings_.Template.str();
    const std::vector<fs::path> chosen = vcl::Dialogs::Open(o);
    if (chosen.empty()) return;
    settings_.Template = TemplateNameOf(chosen.front());
    Label1->SetCaption(settings_.Template.str());
}

void TForm10::Edit2KeyPress(char& key) {
    if (key != '\r') return;
    // A zeroed key counts as handled, so Enter goes no further.
    key = 0;
    settings_.Operator = Edit2->Text();
}

void TForm10::Edit1Exit() {
    settings_.Number = rtl::ValInt(Edit1->Text());
}

void TForm10::ShowMedium(std::string_view medium) {
    settings_.Medium = medium;
    Label5->SetCaption(settings_.Medium.str());
}

}  // namespace vd::proc
