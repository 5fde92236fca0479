// Labels, static texts, edits and memos over Qt widgets.
#include "platform/vcl/controls.h"

#include <QMouseEvent>

#include "platform/vcl/controls_impl.h"

namespace vd::vcl {

using detail::QtAlign;

// ---- TLabel, TStaticText ------------------------------------------------------------------

TLabel::TLabel(QWidget* parent, std::string_view name, std::string_view captionCp1251)
    : TControl(parent, name) {
    // Without this QLabel guesses the format, and a caption that looks like markup would be
    // rendered as rich text. It is set before the caption because the caption's size is measured
    // at once.
    setTextFormat(Qt::PlainText);
    SetCaption(captionCp1251);
}

void TLabel::SetCaption(std::string_view cp1251) {
    caption_ = std::string(cp1251);
    setText(ToQ(caption_));
    Fit();
}

void TLabel::SetAutoSize(bool on) {
    autoSize_ = on;
    Fit();
}

void TLabel::Fit() {
    // With word wrap the height depends on the width chosen for the label, so the bounds are left
    // alone.
    if (autoSize_ && !wordWrap()) resize(sizeHint());
}

void TLabel::SetTransparent(bool on) {
    // A label that does not fill its background lets the parent show through.
    setAutoFillBackground(!on);
}
void TLabel::SetAlignment(TAlignment a) {
    setAlignment(QtAlign(a));
}

void TLabel::mouseReleaseEvent(QMouseEvent* e) {
    QLabel::mouseReleaseEvent(e);
    if (e->button() == Qt::LeftButton) detail::Fire(OnClick);
}

// Qt sends press, release, double click, release. One left double click therefore runs OnClick,
// OnDblClick and OnClick again.
void TLabel::mouseDoubleClickEvent(QMouseEvent* e) {
    QLabel::mouseDoubleClickEvent(e);
    detail::Fire(OnDblClick);
}

TStaticText::TStaticText(QWidget* parent, std::string_view name, std::string_view captionCp1251)
    : TLabel(parent, name, captionCp1251) {}

void TStaticText::SetBorder(bool sunken) {
    setFrameStyle(sunken ? (QFrame::Panel | QFrame::Sunken) : QFrame::NoFrame);
}

// ---- TEdit, TMemo -------------------------------------------------------------------------

TEdit::TEdit(QWidget* parent, std::string_view name) : TControl(parent, name) {
    // textChanged is also sent for the program's own SetText, not just for typing, so OnChange
    // runs for both.
    connect(this, &QLineEdit::textChanged, this, [this] { detail::Fire(OnChange); });
}

std::string TEdit::Text() const {
    return FromQ(text());
}
void TEdit::SetText(std::string_view cp1251) {
    setText(ToQ(cp1251));
}

void TEdit::mouseReleaseEvent(QMouseEvent* e) {
    QLineEdit::mouseReleaseEvent(e);
    if (e->button() == Qt::LeftButton) detail::Fire(OnClick);
}

void TEdit::mouseDoubleClickEvent(QMouseEvent* e) {
    QLineEdit::mouseDoubleClickEvent(e);
    detail::Fire(OnDblClick);
}

TMemo::TMemo(QWidget* parent, std::string_view name) : TControl(parent, name) {
    connect(this, &QPlainTextEdit::textChanged, this, [this] { detail::Fire(OnChange); });
}

std::vector<std::string> TMemo::Lines() const {
    std::vector<std::string> out;
    const QString all = toPlainText();
    // Splitting an empty text would give one empty line, while an empty memo has none.
    if (all.isEmpty()) return out;
    // A line break at the end counts: "a\n" gives "a" and an empty line.
    for (const QString& l : all.split('\n')) out.push_back(FromQ(l));
    return out;
}

void TMemo::SetLines(const std::vector<std::string>& lines) {
    QStringList l;
    for (const auto& s : lines) l << ToQ(s);
    setPlainText(l.join('\n'));
}

void TMemo::AddLine(std::string_view cp1251) {
    appendPlainText(ToQ(cp1251));
}

std::string TMemo::Text() const {
    std::string out;
    const auto lines = Lines();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // The break goes between lines only: "a" and "b" become "a\r\nb".
        if (i) out += "\r\n";
        out += lines[i];
    }
    return out;
}

void TMemo::SetText(std::string_view cp1251) {
    QString t = ToQ(cp1251);
    // Reverses the CRLF that Text() writes, so a text taken from one memo can be set in another
    // unchanged.
    t.replace("\r\n", "\n");
    setPlainText(t);
}

void TMemo::SetWordWrap(bool on) {
    setLineWrapMode(on ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
}

}  // namespace vd::vcl
