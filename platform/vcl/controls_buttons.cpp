// Speed buttons, push buttons, check boxes and radio buttons over Qt widgets.
#include "platform/vcl/controls.h"

#include <QMouseEvent>
#include <QPixmap>

#include "platform/rtl/files.h"

namespace vd::vcl {

// ---- buttons ------------------------------------------------------------------------------

TSpeedButton::TSpeedButton(QWidget* parent, std::string_view name, std::string_view captionCp1251)
    : TControl(parent, name) {
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setFocusPolicy(Qt::NoFocus);  // a speed button never takes the focus
    SetCaption(captionCp1251);
    connect(this, &QToolButton::clicked, this, [this] {
        if (groupIndex_ > 0) SetDown(down_ && AllowAllUp ? false : true);
        detail::Fire(OnClick);
    });
}

std::string TSpeedButton::Caption() const {
    return FromQ(text());
}

void TSpeedButton::SetCaption(std::string_view cp1251) {
    setText(ToQ(cp1251));
    setToolButtonStyle(icon().isNull() ? Qt::ToolButtonTextOnly : Qt::ToolButtonTextBesideIcon);
}

void TSpeedButton::SetGroupIndex(int g) {
    groupIndex_ = g;
    setCheckable(g > 0);
    if (g <= 0) SetDown(false);
}

void TSpeedButton::SetDown(bool d) {
    if (groupIndex_ <= 0) d = false;
    if (d && parentWidget()) {
        for (QObject* o : parentWidget()->children()) {
            auto* b = dynamic_cast<TSpeedButton*>(o);
            if (b && b != this && b->groupIndex_ == groupIndex_ && b->down_) {
                b->down_ = false;
                b->setChecked(false);
            }
        }
    }
    down_ = d;
    setChecked(d);
}

bool TSpeedButton::LoadGlyph(const std::string& hostPath) {
    QImage img;
    try {
        img = ReadPicture(hostPath);
    } catch (const rtl::InOutError&) {
        return false;
    }
    // The lower-left pixel's colour is the glyph's transparent colour.
    QPixmap pm = QPixmap::fromImage(img);
    pm.setMask(pm.createMaskFromColor(QColor(img.pixel(0, img.height() - 1))));
    setIcon(QIcon(pm));
    setIconSize(img.size());
    setToolButtonStyle(text().isEmpty() ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
    return true;
}

void TSpeedButton::Click() {
    if (!isEnabled()) return;
    click();
}

void TSpeedButton::mouseDoubleClickEvent(QMouseEvent* e) {
    QToolButton::mouseDoubleClickEvent(e);
    detail::Fire(OnDblClick);
}

TButton::TButton(QWidget* parent, std::string_view name, std::string_view captionCp1251)
    : TControl(parent, name) {
    SetCaption(captionCp1251);
    connect(this, &QPushButton::clicked, this, [this] {
        detail::Fire(OnClick);
        if (ModalResult != mrNone)
            if (auto* f = dynamic_cast<TForm*>(window())) f->SetModalResult(ModalResult);
    });
}

std::string TButton::Caption() const {
    return FromQ(text());
}
void TButton::SetCaption(std::string_view cp1251) {
    setText(ToQ(cp1251));
}

void TButton::Click() {
    if (isEnabled()) click();
}

void TCheckBox::SetChecked(bool on) {
    if (on == isChecked()) return;
    setChecked(on);
    detail::Fire(OnClick);
}

void TRadioButton::SetChecked(bool on) {
    if (on == isChecked()) return;
    setChecked(on);
    if (on) detail::Fire(OnClick);
}

}  // namespace vd::vcl
