// A whole analysis by the keyboard in the main window, offscreen, in the current folder as the
// working folder, for the comparison of written files: the chooser's current file opened and
// processed, opened again, its first peak deleted in the marking editor, processed again, the
// picture written, and the program closed, which writes its configuration back. The boxes it
// meets are answered as a user pressing Enter would and are listed on standard error.
#include <cstdio>
#include <exception>
#include <memory>

#include "platform/rtl/rtl.h"
#include "platform/vcl/vcl.h"
#include "proc/app/app_windows.h"
#include "proc/chooser/ui/files33.h"
#include "proc/core/drawing.h"
#include "proc/core/ui/proc_windows.h"
#include "proc/app/vd6main.h"

namespace {

using namespace vd;
using namespace vd::proc;

// A step that did not do what a user would see it do: the rest would compare nothing useful.
struct Stop {
    const char* what;
};
void Expect(bool ok, const char* what) {
    if (!ok) throw Stop{what};
}

class Session {
public:
    explicit Session(int& argc, char** argv)
        : st_(std::make_unique<ProcState>()), app_(argc, argv, rtl::W("ВД-6. Обработка.")) {
        answers_.OnUnplanned = [](const vcl::BoxRequest&) {};
    }

    int Run() {
        main_ = &CreateProcWindows(app_, *st_, w_);
        Expect(main_->StartedUp(), "start-up");
        chooser_ = dynamic_cast<TForm17*>(w_.Form17);
        Expect(chooser_ != nullptr, "the chooser made");
        main_->Show();
        main_->SetBounds(0, 0, 800, 600);
        app_.ProcessMessages();

        const ViewStateRecord& v = st_->view;
        OpenCurrentFile();
        main_->SendChar('\r');
        Expect(v.ViewState == 4, "processing");
        OpenCurrentFile();
        Expect(st_->peaks.Count >= 2, "peaks found");
        main_->SendChar('k');
        main_->SendChar('d');
        Expect(v.ClickMode == 1, "the editor's delete mode");
        const int x = ColumnOfPoint(v, st_->peaks.Start[1]), y = (v.PlotTop + v.PlotBottom) / 2;
        main_->PaintBox1->SimulateMouseDown(vcl::mbLeft, x, y);
        main_->PaintBox1->SimulateMouseUp(vcl::mbLeft, x, y);
        main_->SendChar('k');
        main_->SendChar('\r');
        Expect(v.ViewState == 4, "processing after the edit");
        main_->SendChar('z');
        chooser_->Hide();
        main_->Close();
        app_.ProcessMessages();
        for (const vcl::BoxRequest& b : answers_.Asked()) std::fprintf(stderr, "%s\n", b.textUtf8.c_str());
        return 0;
    }

private:
    // Ctrl+T and Enter in the chooser. Off screen no window system activates the chooser it
    // shows; the activation is sent here as the window system would.
    void OpenCurrentFile() {
        main_->SendKey('T', vcl::ssCtrl);
        Expect(chooser_->Visible(), "the chooser shown by Ctrl+T");
        app_.ProcessMessages();
        if (!chooser_->isActiveWindow()) chooser_->SimulateActivate();
        chooser_->SendChar('\r');
        app_.ProcessMessages();
        Expect(st_->view.ViewState == 1, "the file opened");
    }

    vcl::ScriptedAnswers answers_;
    // The records outlive the application, whose forms reach them as they are destroyed.
    std::unique_ptr<ProcState> st_;
    ProcWindows w_;
    vcl::Application app_;
    TForm1* main_ = nullptr;
    TForm17* chooser_ = nullptr;
};

}  // namespace

int main(int argc, char** argv) {
    try {
        Session s(argc, argv);
        return s.Run();
    } catch (const Stop& s) {
        std::fprintf(stderr, "keyboard analysis: %s failed\n", s.what);
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "keyboard analysis: %s\n", e.what());
        return 2;
    }
}
