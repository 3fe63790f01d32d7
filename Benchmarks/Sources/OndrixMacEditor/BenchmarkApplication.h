#pragma once
#include <QApplication>

namespace benchmarksupport {

/// The one GUI application of an editor benchmark process, offscreen unless
/// a platform is set. Kept to the end of the process: destroying it among
/// the other statics at exit tears the input devices down after their platform.
inline QApplication &editorBenchmarkApplication() {
    static int argc = 1;
    static char name[] = "OndrixMacEditorBenchmarks";
    static char *argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication *application = new QApplication(argc, argv);
    return *application;
}

} // namespace benchmarksupport
