// Message boxes and file dialogs, and the guard that turns an exception leaving an event
// handler into the standard error box. Every box goes through the installed answerer when
// there is one, so tests plan the answers and read the texts, and a program without windows
// can run the same procedures.
#pragma once
#include <exception>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

class QString;
class QWidget;

namespace vd::vcl {

enum TModalResult {
    mrNone = 0,
    mrOk = 1,
    mrCancel = 2,
    mrAbort = 3,
    mrRetry = 4,
    mrIgnore = 5,
    mrYes = 6,
    mrNo = 7
};

enum class BoxKind {
    Information,
    Warning,
    Error,
    ConfirmOkCancel,
    ConfirmYesNo,
    Input,
    OpenFile,
    SaveFile,
    PrinterSetup
};
const char* BoxKindName(BoxKind k);

// File dialogs. Filter in the original's form "Хроматограммы|*.hrm|Все файлы|*.*" or a bare
// mask "*.grd" (cp1251). InitialDir is a host path; FileName a preset name (cp1251).
struct FileDialogOptions {
    std::string Title;
    std::string Filter;
    std::filesystem::path InitialDir;
    std::string FileName;
    bool MultiSelect = false;
    std::string DefaultExt;  // without the point, added on saving when the name has none
};

struct BoxRequest {
    BoxKind kind = BoxKind::Information;
    std::string text;      // cp1251
    std::string textUtf8;  // the same text for reading in tests and logs
    std::string caption;   // cp1251 (InputQuery's caption, a dialog's title)
    FileDialogOptions file;
};

struct BoxAnswer {
    TModalResult result = mrOk;
    std::string input;                         // InputQuery: the entered text (cp1251)
    std::vector<std::filesystem::path> files;  // file dialogs
};

class Answerer {
public:
    virtual ~Answerer() = default;
    virtual BoxAnswer Answer(const BoxRequest& request) = 0;
};

// Installs an answerer in place of real boxes (nullptr: real boxes again). Returns the one
// that was installed before.
Answerer* SetAnswerer(Answerer* a);
Answerer* CurrentAnswerer();

// Plans answers for tests: installed while it lives (the previous answerer comes back at
// destruction). Each box is recorded; a box without a planned answer is a test fault: it is
// recorded, reported through OnUnplanned (a failure of the running test in the window tests,
// elsewhere a message on stderr and abort), and answered mrCancel.
class ScriptedAnswers : public Answerer {
public:
    ScriptedAnswers();
    ~ScriptedAnswers() override;
    ScriptedAnswers(const ScriptedAnswers&) = delete;
    ScriptedAnswers& operator=(const ScriptedAnswers&) = delete;

    void Push(TModalResult r);
    void PushInput(std::string cp1251, TModalResult r = mrOk);
    void PushFiles(std::vector<std::filesystem::path> files);  // an empty list cancels
    void Push(BoxAnswer a);

    BoxAnswer Answer(const BoxRequest& request) override;
    const std::vector<BoxRequest>& Asked() const { return asked_; }
    std::size_t Pending() const { return planned_.size() - next_; }
    void Clear();

    std::function<void(const BoxRequest&)> OnUnplanned;
    // What OnUnplanned starts as in every new ScriptedAnswers (the window tests' main makes it
    // a test failure that names the box).
    static void SetDefaultOnUnplanned(std::function<void(const BoxRequest&)> f);

private:
    std::vector<BoxAnswer> planned_;
    std::size_t next_ = 0;
    std::vector<BoxRequest> asked_;
    Answerer* previous_;
};

// Tests: answers through another answerer while sending, around every box, the activation
// events a window system sends around a real dialog: the form that opened it is deactivated
// and, when the box goes, activated again; `other` (when given) is activated and deactivated
// in between, as a window manager may do. Installed while it lives.
class ToolkitDialogEvents : public Answerer {
public:
    explicit ToolkitDialogEvents(Answerer& inner, QWidget* other = nullptr);
    ~ToolkitDialogEvents() override;
    ToolkitDialogEvents(const ToolkitDialogEvents&) = delete;
    ToolkitDialogEvents& operator=(const ToolkitDialogEvents&) = delete;
    BoxAnswer Answer(const BoxRequest& request) override;

private:
    Answerer& inner_;
    QWidget* other_;
    Answerer* previous_;
};

// For programs that run without windows: notices and errors go to the sink; confirmations
// get the fixed answer; input and file dialogs are cancelled.
class NonInteractiveAnswers : public Answerer {
public:
    explicit NonInteractiveAnswers(std::function<void(const BoxRequest&)> sink,
                                   TModalResult confirmation = mrOk);
    BoxAnswer Answer(const BoxRequest& request) override;

private:
    std::function<void(const BoxRequest&)> sink_;
    TModalResult confirmation_;
};

namespace Dialogs {
// Texts are cp1251. Caption empty: the application's title.
void ShowMessage(std::string_view text);
void Information(std::string_view text, std::string_view caption = {});
void Warning(std::string_view text, std::string_view caption = {});
void Error(std::string_view text, std::string_view caption = {});
TModalResult ConfirmOkCancel(std::string_view text, std::string_view caption = {});
TModalResult ConfirmYesNo(std::string_view text, std::string_view caption = {});
// value in: the preset text, out: what was entered (only when the answer is OK).
bool InputQuery(std::string_view caption, std::string_view prompt, std::string& value);
// The chosen files (host paths); empty when cancelled. One file unless MultiSelect.
std::vector<std::filesystem::path> Open(const FileDialogOptions& o);
// The chosen file or an empty path when cancelled.
std::filesystem::path Save(const FileDialogOptions& o);
// The standard error box for an exception that left a handler (text from the exception,
// an input/output error with its file name and the system's text).
void ShowException(const std::exception& e);
std::string ExceptionText(const std::exception& e);  // UTF-8
}  // namespace Dialogs

// The filter of a file dialog in the toolkit's form, its masks matching without case.
QString QtFileFilter(std::string_view filterCp1251);

// Runs one event handler: an exception leaving it is shown in the standard error box and
// abandons that handler only.
template <class F>
void Guard(F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        Dialogs::ShowException(e);
    } catch (...) {
        Dialogs::ShowException(std::runtime_error("unknown exception"));
    }
}

// Wraps a handler so that every call goes through Guard.
template <class... A>
std::function<void(A...)> Guarded(std::function<void(A...)> f) {
    return [f = std::move(f)](A... a) { Guard([&] { f(a...); }); };
}

}  // namespace vd::vcl
