// Main of the window tests: the Qt application exists before any test makes a window, and a
// message box nobody planned an answer for fails the running test instead of ending the run.
#include <gtest/gtest.h>

#include <QApplication>

#include "platform/vcl/dialogs.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    vd::vcl::ScriptedAnswers::SetDefaultOnUnplanned([](const vd::vcl::BoxRequest& r) {
        ADD_FAILURE() << "no answer planned for the " << vd::vcl::BoxKindName(r.kind) << " box \""
                      << r.textUtf8 << "\"";
    });
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
