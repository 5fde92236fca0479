// TForm16: the spreadsheet protocol settings window.
#include "excel_settings.h"

#include "platform/rtl/rtl.h"
#include "proc/reports/ui/html_settings.h"

namespace vd::proc {

namespace fs = std::filesystem;
using rtl::W;

// Edits the spreadsheet protocol settings kept in the work folder. Activation reads them into
// settings_, fills the controls and switches the shared help topic; deactivation takes the two
// edits back, writes the settings and restores the topic. The template goes another way: the file
// dialog changes it in settings_ at once, and the write at deactivation stores it. Activation
// therefore has to come before deactivation, or default settings would be written.
TForm16::TForm16(ProcState& state) : vcl::TForm("Form16", W("Протоколы в Excel")), st_(state) {
    SetClientWidth(300);
    SetClientHeight(120);
    auto label = [this](const char* name, const char* text, int x, int y) {
        auto* l = new vcl::TLabel(this, name, W(text));
        l->SetBounds(x, y, 130, 16);
        return l;
    };
    label("Label2", "Бланк:", 8, 12);
    Label1 = label("Label1", "", 110, 12);
    label("Label3", "Номер протокола:", 8, 38);
    Edit1 = new vcl::TEdit(this, "Edit1");
    Edit1->SetBounds(150, 34, 80, 22);
    label("Label4", "Подпись:", 8, 64);
    Edit2 = new vcl::TEdit(this, "Edit2");
    Edit2->SetBounds(110, 60, 120, 22);
    Edit2->SetMaxLength(16);
    SpeedButton1 = new vcl::TSpeedButton(this, "SpeedButton1", W("Бланк"));
    SpeedButton1->SetHint(W("Выбор готового бланка"));
    SpeedButton1->SetBounds(8, 90, 70, 25);
    SpeedButton2 = new vcl::TSpeedButton(this, "SpeedButton2", "?");
    SpeedButton2->SetBounds(266, 90, 25, 25);
    SpeedButton1->OnClick = [this] { SpeedButton1Click(); };
    // ShowHelp is tested at the click because it may be assigned after construction; calling an
    // empty std::function throws.
    SpeedButton2->OnClick = [this] {
        if (ShowHelp) ShowHelp(st_.view.HelpTopic);
    };
}

void TForm16::FormActivate() {
    settings_ = ReadExcelSettings(WorkDirPath(st_.files));
    Label1->SetCaption(settings_.Template.str());
    Edit2->SetText(settings_.Operator.str());
    Edit1->SetText(rtl::Str(settings_.Number));
    // The view has one saved slot, which TForm10 uses too, so this window must deactivate before
    // another saves its topic there.
    st_.view.SavedHelpTopic = st_.view.HelpTopic;
    st_.view.HelpTopic = 38;
}

void TForm16::FormDeactivate() {
    // Typed text reaches settings_ only here, so both edits must be read before the write.
    settings_.Number = rtl::ValInt(Edit1->Text());
    settings_.Operator = Edit2->Text();
    WriteExcelSettings(WorkDirPath(st_.files), settings_);
    st_.view.HelpTopic = st_.view.SavedHelpTopic;
}

void TForm16::SpeedButton1Click() {
    vcl::FileDialogOptions o;
    o.Title = W("Выбор бланка");
    o.Filter = "*.xlsx |*.xlsx";
    o.InitialDir = rtl::Resolve(WorkDirPath(st_.files) / "doc");
    o.FileName = settings_.Template.str();
    const std::vector<fs::path> chosen = vcl::Dialogs::Open(o);
    // Cancel returns an empty list: template and caption stay as they were.
    if (chosen.empty()) return;
    settings_.Template = TemplateNameOf(chosen.front());
    Label1->SetCaption(settings_.Template.str());
}

}  // namespace vd::proc
