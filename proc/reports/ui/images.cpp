// TForm14: the picture viewer.
#include "images.h"

#include "platform/rtl/rtl.h"
#include "platform/vcl/dialogs.h"

namespace vd::proc {

namespace fs = std::filesystem;
using rtl::W;

namespace {

bool Below(const fs::path& file, const fs::path& folder) {
    const fs::path rel = file.lexically_normal().lexically_relative(folder.lexically_normal());
    return !rel.empty() && *rel.begin() != "..";
}

}  // namespace

std::string PictureCaptionPart(const fs::path& file) {
    // A picture of drive C: is named as the system names it ("c:\vddoc\5.jpg"), whose
    // characters from the tenth on are the name in the documents folder.
    std::string path;
    fs::path driveC;
    try {
        driveC = rtl::DriveC();
    } catch (const std::exception&) {
        // no drive C: folder: the host path as it stands
    }
    if (!driveC.empty() && Below(file, driveC)) {
        path = "c:";
        for (const auto& part :
             file.lexically_normal().lexically_relative(driveC.lexically_normal()))
            path += "\\" + part.string();
    } else {
        path = file.string();
    }
    const std::string text = rtl::Utf8ToCp1251(path);
    return text.size() > 9 ? text.substr(9, 16) : std::string();
}

TForm14::TForm14(ProcState& state) : vcl::TForm("Form14", W("Изображения")), st_(state) {
    SetKeyPreview(true);
    SetClientWidth(600);
    SetClientHeight(450);
    Picture1 = new vcl::TImage(this, "Picture1");
    Picture1->SetColor(vcl::clWhite);
    Picture1->SetScrollBars(true);
    SpeedButton1 = new vcl::TSpeedButton(this, "SpeedButton1");
    SpeedButton1->SetHint(W("Выбор и загрузка (F3)"));
    SpeedButton1->SetCaption(W("Выбор и загрузка (F3)"));
    SpeedButton2 = new vcl::TSpeedButton(this, "SpeedButton2", "?");
    SpeedButton1->OnClick = [this] { SpeedButton1Click(); };
    SpeedButton2->OnClick = [this] { SpeedButton2Click(); };
    FormResize();
}

void TForm14::FormCreate() {
    // The installation's own picture, shown until the user loads another; a missing one is a
    // file error of the creation.
    LoadPicture(rtl::Resolve(WorkDirPath(st_.files) / "m4.jpg"));
    SetCaption(W("Изображения"));
}

void TForm14::FormActivate() {
    st_.view.SavedHelpTopic = st_.view.HelpTopic;
    st_.view.HelpTopic = HelpPictures;
}

void TForm14::FormDeactivate() {
    st_.view.HelpTopic = st_.view.SavedHelpTopic;
}

void TForm14::FormResize() {
    Picture1->SetBounds(0, 0, std::max(0, Width() - 31), std::max(0, Height() - 66));
    const int top = ClientHeight() - 32;
    SpeedButton1->SetBounds(8, top, 160, 25);
    SpeedButton2->SetBounds(Width() - 40, top, 25, 25);
}

void TForm14::FormKeyDown(uint16_t& key, vcl::TShiftState shift) {
    if (key == vcl::VK_F3 && shift == 0) {
        key = 0;
        SpeedButton1Click();
    }
}

void TForm14::SpeedButton1Click() {
    vcl::FileDialogOptions o;
    o.Title = W("Загрузка изображений");
    o.Filter = "bmp, jpg, gif |*.BMP;*.JPG;*.GIF;";
    o.InitialDir = rtl::VdDocDir();
    o.MultiSelect = true;
    const std::vector<fs::path> chosen = vcl::Dialogs::Open(o);
    if (chosen.empty()) return;
    LoadPicture(chosen.front());
}

void TForm14::LoadPicture(const fs::path& file) {
    Picture1->LoadFromFile(file.string());
    SetCaption(W("Изображения. Файл ") + PictureCaptionPart(file));
}

void TForm14::SpeedButton2Click() {
    if (ShowHelp) ShowHelp(st_.view.HelpTopic);
}

}  // namespace vd::proc
