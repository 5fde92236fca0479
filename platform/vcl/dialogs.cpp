// Boxes and file dialogs; every one goes to the installed answerer first.
#include "platform/vcl/dialogs.h"

#include <QApplication>
#include <QEvent>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QStringList>
#include <cstdio>
#include <cstdlib>

#include "platform/rtl/codepage.h"
#include "platform/rtl/files.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/qtcanvas.h"

namespace vd::vcl {

namespace {
Answerer* g_answerer = nullptr;  // the window system's one message-box route, like qApp

// Takes the caller's caption first, then the Application's title, and Qt's application name when
// there is no Application.
QString CaptionOr(std::string_view caption) {
    if (!caption.empty()) return ToQ(caption);
    if (Application* a = Application::Instance()) return ToQ(a->Title());
    return QApplication::applicationName();
}

// This is null when no window of the program is active; the box then opens without a parent.
QWidget* BoxParent() {
    return QApplication::activeWindow();
}

// Expects cp1251 text and stores it in both encodings, so an answerer can compare the original
// bytes or print the UTF-8 form.
BoxRequest Request(BoxKind kind, std::string_view text, std::string_view caption = {}) {
    BoxRequest r;
    r.kind = kind;
    r.text = std::string(text);
    r.textUtf8 = rtl::Cp1251ToUtf8(text);
    r.caption = std::string(caption);
    return r;
}

}  // namespace

// Letters of a mask become both-case classes: names are matched without regard to case, as
// everywhere in the system, while the toolkit's dialog matches them exactly on this host.
static QString CaseFreeMask(const QString& mask) {
    QString out;
    for (const QChar c : mask) {
        // Points, stars and digits are the same in both cases and are copied as they are.
        const QChar lo = c.toLower(), up = c.toUpper();
        if (lo != up)
            out += QString("[") + lo + up + "]";
        else
            out += c;
    }
    return out;
}

// "Хроматограммы|*.hrm|Все|*.*" -> "Хроматограммы (*.[hH][rR][mM]);;Все (*)"; a bare mask
// is a filter of its own. "*.*" is every name, also one without a point.
QString QtFileFilter(std::string_view filter) {
    const QString f = ToQ(filter);
    if (f.isEmpty()) return {};
    QStringList parts = f.split('|');
    // A bare "*.txt" serves as both name and mask and becomes "*.txt (*.[tT][xX][tT])".
    if (parts.size() < 2) parts = QStringList{f, f};
    QStringList out;
    // Parts are read in pairs of name and mask. A last name without a mask is dropped: "A|*.a|B"
    // gives a filter for A alone.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QStringList masks;
        // Several masks of one filter are split at semicolons and joined with spaces, the form Qt
        // expects: "*.a;*.b" becomes "*.[aA] *.[bB]".
        for (const QString& m : parts[i + 1].split(';', Qt::SkipEmptyParts))
            masks << (m.trimmed() == "*.*" ? QString("*") : CaseFreeMask(m.trimmed()));
        out << parts[i] + " (" + masks.join(' ') + ")";
    }
    return out.join(";;");
}

namespace {

TModalResult ShowBox(const BoxRequest& r) {
    // Opened before the answerer is asked, so a scripted answer runs inside the same scope as a
    // real box.
    const DialogScope dialog;
    if (g_answerer) return g_answerer->Answer(r).result;
    const QString title = CaptionOr(r.caption);
    const QString text = ToQ(r.text);
    switch (r.kind) {
        case BoxKind::Information:
            QMessageBox::information(BoxParent(), title, text, QMessageBox::Ok);
            return mrOk;
        case BoxKind::Warning:
            QMessageBox::warning(BoxParent(), title, text, QMessageBox::Ok);
            return mrOk;
        case BoxKind::Error:
            // Errors use the UTF-8 text, because ShowException starts from UTF-8 and its cp1251
            // copy cannot hold every character.
            QMessageBox::critical(BoxParent(), title, QString::fromStdString(r.textUtf8),
                                  QMessageBox::Ok);
            return mrOk;
        case BoxKind::ConfirmOkCancel:
            // Whatever is not OK counts as Cancel, including closing the box; the Yes/No box
            // treats No the same way.
            return QMessageBox::question(BoxParent(), title, text,
                                         QMessageBox::Ok | QMessageBox::Cancel,
                                         QMessageBox::Ok) == QMessageBox::Ok
                       ? mrOk
                       : mrCancel;
        case BoxKind::ConfirmYesNo:
            return QMessageBox::question(BoxParent(), title, text,
                                         QMessageBox::Yes | QMessageBox::No,
                                         QMessageBox::Yes) == QMessageBox::Yes
                       ? mrYes
                       : mrNo;
        default:
            return mrCancel;
    }
}
}  // namespace

// The switch has no default, so a compiler that checks enum switches can point out a kind added
// without a name. "?" answers a value outside the enum.
const char* BoxKindName(BoxKind k) {
    switch (k) {
        case BoxKind::Information:
            return "information";
        case BoxKind::Warning:
            return "warning";
        case BoxKind::Error:
            return "error";
        case BoxKind::ConfirmOkCancel:
            return "confirmation OK/Cancel";
        case BoxKind::ConfirmYesNo:
            return "confirmation Yes/No";
        case BoxKind::Input:
            return "input";
        case BoxKind::OpenFile:
            return "open dialog";
        case BoxKind::SaveFile:
            return "save dialog";
        case BoxKind::PrinterSetup:
            return "printer dialog";
    }
    return "?";
}

// Returns the one that was installed, so the caller can put it back. The pointer is not owned: it
// must stay valid while installed, and null brings back Qt's own boxes.
Answerer* SetAnswerer(Answerer* a) {
    Answerer* old = g_answerer;
    g_answerer = a;
    return old;
}

Answerer* CurrentAnswerer() {
    return g_answerer;
}

// ---- ScriptedAnswers ----------------------------------------------------------------------

namespace {
std::function<void(const BoxRequest&)>& DefaultUnplanned() {
    // The function-local static is built on first use, so it is ready even for a caller that runs
    // during static initialization. The standard handler names the box on stderr and aborts, so a
    // missing answer cannot go unnoticed.
    static std::function<void(const BoxRequest&)> f = [](const BoxRequest& r) {
        std::fprintf(stderr, "ScriptedAnswers: no answer planned for the %s box \"%s\"\n",
                     BoxKindName(r.kind), r.textUtf8.c_str());
        std::abort();
    };
    return f;
}
}  // namespace

// Reaches only objects built afterwards, since the constructor takes over the handler that is
// current then.
void ScriptedAnswers::SetDefaultOnUnplanned(std::function<void(const BoxRequest&)> f) {
    DefaultUnplanned() = std::move(f);
}

// Installs itself on construction and remembers the previous answerer. Nested objects must
// therefore be destroyed in reverse order, or the wrong one is put back.
ScriptedAnswers::ScriptedAnswers()
    : OnUnplanned(DefaultUnplanned()), previous_(SetAnswerer(this)) {}

ScriptedAnswers::~ScriptedAnswers() {
    SetAnswerer(previous_);
}

void ScriptedAnswers::Push(TModalResult r) {
    BoxAnswer a;
    a.result = r;
    planned_.push_back(std::move(a));
}

void ScriptedAnswers::PushInput(std::string cp1251, TModalResult r) {
    BoxAnswer a;
    a.result = r;
    a.input = std::move(cp1251);
    planned_.push_back(std::move(a));
}

void ScriptedAnswers::PushFiles(std::vector<std::filesystem::path> files) {
    BoxAnswer a;
    // Planning an empty list of files means that the user cancels.
    a.result = files.empty() ? mrCancel : mrOk;
    a.files = std::move(files);
    planned_.push_back(std::move(a));
}

void ScriptedAnswers::Push(BoxAnswer a) {
    planned_.push_back(std::move(a));
}

BoxAnswer ScriptedAnswers::Answer(const BoxRequest& request) {
    // The request is recorded before an answer is looked for, so unplanned boxes appear in the
    // record too.
    asked_.push_back(request);
    // When the handler returns, or none is set, the box counts as cancelled. next_ does not move,
    // so an answer pushed later serves the next request.
    if (next_ >= planned_.size()) {
        if (OnUnplanned) OnUnplanned(request);
        BoxAnswer cancel;
        cancel.result = mrCancel;
        return cancel;
    }
    // Answers are given in the order they were pushed, without matching them to the kind of box.
    return planned_[next_++];
}

void ScriptedAnswers::Clear() {
    planned_.clear();
    // The position must go back together with the list; otherwise answers pushed after Clear would
    // be skipped.
    next_ = 0;
    asked_.clear();
}

// ---- ToolkitDialogEvents ------------------------------------------------------------------

namespace {
void SendWindowEvent(QWidget* w, QEvent::Type type) {
    // There may be no active window or no second one; that step is then left out.
    if (!w) return;
    QEvent e(type);
    QApplication::sendEvent(w, &e);
}
}  // namespace

// Puts itself in front of the installed answerer but takes its answers from inner, which it holds
// by reference and which must outlive it.
ToolkitDialogEvents::ToolkitDialogEvents(Answerer& inner, QWidget* other)
    : inner_(inner), other_(other), previous_(SetAnswerer(this)) {}

ToolkitDialogEvents::~ToolkitDialogEvents() {
    SetAnswerer(previous_);
}

// Plays the activation changes of a real dialog around an answer: the opener is deactivated and
// the other window activated, then both are reversed in the opposite order. sendEvent works at
// once, so the windows have reacted before inner is asked and again before the caller gets the
// answer.
BoxAnswer ToolkitDialogEvents::Answer(const BoxRequest& request) {
    Application* app = Application::Instance();
    QWidget* opener = app ? app->ActiveForm() : QApplication::activeWindow();
    SendWindowEvent(opener, QEvent::WindowDeactivate);
    SendWindowEvent(other_, QEvent::WindowActivate);
    BoxAnswer a = inner_.Answer(request);
    SendWindowEvent(other_, QEvent::WindowDeactivate);
    SendWindowEvent(opener, QEvent::WindowActivate);
    return a;
}

// ---- NonInteractiveAnswers ----------------------------------------------------------------

NonInteractiveAnswers::NonInteractiveAnswers(std::function<void(const BoxRequest&)> sink,
                                             TModalResult confirmation)
    : sink_(std::move(sink)), confirmation_(confirmation) {}

BoxAnswer NonInteractiveAnswers::Answer(const BoxRequest& request) {
    BoxAnswer a;
    switch (request.kind) {
        case BoxKind::Information:
        case BoxKind::Warning:
        case BoxKind::Error:
            // Messages go to the sink if there is one and count as confirmed either way.
            if (sink_) sink_(request);
            a.result = mrOk;
            break;
        case BoxKind::ConfirmOkCancel:
            // One setting serves both kinds of question by translating to the buttons the box has:
            // mrYes answers an OK/Cancel box with mrOk, and mrNo answers it with mrCancel. Other
            // values pass unchanged.
            a.result = confirmation_ == mrYes  ? mrOk
                       : confirmation_ == mrNo ? mrCancel
                                               : confirmation_;
            break;
        case BoxKind::ConfirmYesNo:
            a.result = confirmation_ == mrOk       ? mrYes
                       : confirmation_ == mrCancel ? mrNo
                                                   : confirmation_;
            break;
        default:
            // Input, file and printer dialogs need a value that nobody is there to give, so they
            // are cancelled.
            a.result = mrCancel;
            break;
    }
    return a;
}

// ---- Dialogs ------------------------------------------------------------------------------

namespace Dialogs {

void ShowMessage(std::string_view text) {
    // With no caption given, the box falls back to the application's title.
    ShowBox(Request(BoxKind::Information, text));
}
void Information(std::string_view text, std::string_view caption) {
    ShowBox(Request(BoxKind::Information, text, caption));
}
void Warning(std::string_view text, std::string_view caption) {
    ShowBox(Request(BoxKind::Warning, text, caption));
}
void Error(std::string_view text, std::string_view caption) {
    ShowBox(Request(BoxKind::Error, text, caption));
}
TModalResult ConfirmOkCancel(std::string_view text, std::string_view caption) {
    return ShowBox(Request(BoxKind::ConfirmOkCancel, text, caption));
}
TModalResult ConfirmYesNo(std::string_view text, std::string_view caption) {
    return ShowBox(Request(BoxKind::ConfirmYesNo, text, caption));
}

// value is the suggested text going in and the user's text coming out. On Cancel it stays
// untouched, by either route.
bool InputQuery(std::string_view caption, std::string_view prompt, std::string& value) {
    BoxRequest r = Request(BoxKind::Input, prompt, caption);
    const DialogScope dialog;
    if (g_answerer) {
        const BoxAnswer a = g_answerer->Answer(r);
        if (a.result != mrOk) return false;
        value = a.input;
        return true;
    }
    bool ok = false;
    const QString text = QInputDialog::getText(BoxParent(), CaptionOr(caption), ToQ(prompt),
                                               QLineEdit::Normal, ToQ(value), &ok);
    if (ok) value = FromQ(text);
    return ok;
}

std::vector<std::filesystem::path> Open(const FileDialogOptions& o) {
    // The title doubles as the text, so an answerer's record shows which dialog was asked for; the
    // full options travel in r.file.
    BoxRequest r = Request(BoxKind::OpenFile, o.Title, o.Title);
    r.file = o;
    const DialogScope dialog;
    if (g_answerer) {
        BoxAnswer a = g_answerer->Answer(r);
        // An empty list is how the caller learns of a cancel.
        if (a.result != mrOk) return {};
        // Keeps a scripted answer within what the real dialog can return when just one file may be
        // chosen.
        if (!o.MultiSelect && a.files.size() > 1) a.files.resize(1);
        return a.files;
    }
    QString start = QString::fromStdString(o.InitialDir.string());
    // Folder "/d" and name "a.hrm" start the dialog at "/d/a.hrm"; without a folder the name
    // stands alone.
    if (!o.FileName.empty())
        start = start.isEmpty() ? ToQ(o.FileName) : start + "/" + ToQ(o.FileName);
    std::vector<std::filesystem::path> out;
    if (o.MultiSelect) {
        for (const QString& f : QFileDialog::getOpenFileNames(BoxParent(), ToQ(o.Title), start,
                                                              QtFileFilter(o.Filter)))
            out.emplace_back(f.toStdString());
    } else {
        const QString f =
            QFileDialog::getOpenFileName(BoxParent(), ToQ(o.Title), start, QtFileFilter(o.Filter));
        if (!f.isEmpty()) out.emplace_back(f.toStdString());
    }
    return out;
}

std::filesystem::path Save(const FileDialogOptions& o) {
    BoxRequest r = Request(BoxKind::SaveFile, o.Title, o.Title);
    r.file = o;
    const DialogScope dialog;
    std::filesystem::path chosen;
    if (g_answerer) {
        const BoxAnswer a = g_answerer->Answer(r);
        // A confirmed answer without a file is treated as a cancel, and the caller gets an empty
        // path.
        if (a.result != mrOk || a.files.empty()) return {};
        chosen = a.files.front();
    } else {
        QString start = QString::fromStdString(o.InitialDir.string());
        if (!o.FileName.empty())
            start = start.isEmpty() ? ToQ(o.FileName) : start + "/" + ToQ(o.FileName);
        const QString f =
            QFileDialog::getSaveFileName(BoxParent(), ToQ(o.Title), start, QtFileFilter(o.Filter));
        if (f.isEmpty()) return {};
        chosen = f.toStdString();
    }
    // Applies to the answerer's path as well as the dialog's. DefaultExt is given without its
    // point: with "hrm", "report" becomes "report.hrm", while "report.txt" stays as it is.
    if (!o.DefaultExt.empty() && !chosen.has_extension())
        chosen += "." + rtl::Cp1251ToUtf8(o.DefaultExt);
    return chosen;
}

// A file error's text names the operation, the file and the failure, the same words as the
// command line prints.
std::string ExceptionText(const std::exception& e) {
    return e.what();
}

void ShowException(const std::exception& e) {
    // The exception's text is the host's (UTF-8); the box keeps the cp1251 form as well.
    const std::string utf8 = ExceptionText(e);
    // Filled by hand, not through Request(), which would take the UTF-8 text for cp1251 and
    // convert it a second time.
    BoxRequest r;
    r.kind = BoxKind::Error;
    r.textUtf8 = utf8;
    r.text = rtl::Utf8ToCp1251(utf8);
    ShowBox(r);
}

}  // namespace Dialogs
}  // namespace vd::vcl
