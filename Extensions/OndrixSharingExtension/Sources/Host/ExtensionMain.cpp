#include "Sources/Host/ExtensionMain.h"

#include <QApplication>
#include <QTextStream>
#include <xcb/xcb.h>
#include "Platform/Resources/Bundle.h"
#include "Sources/Host/ShareCommandLine.h"
#include "Sources/Host/ShareSession.h"

namespace ondrix {

namespace {

/// False only when the window system the toolkit would pick surely cannot
/// be reached: the toolkit itself would abort with a hint that does not
/// apply. Other platforms (Wayland, offscreen) are left to the toolkit.
bool extensionMainDisplayIsReachable() {
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (!platform.isEmpty() && platform != "xcb")
        return true;
    if (platform.isEmpty() && !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return true;
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        return false;
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    const bool reachable = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    return reachable;
}

} // namespace

int extensionMain(int argc, char **argv) {
    // The command line is read before the window system is reached, so that
    // --help and a mistyped option work without a display.
    QStringList arguments;
    for (int index = 1; index < argc; ++index)
        arguments.append(QString::fromLocal8Bit(argv[index]));
    const ShareCommandLine::Result parsed = ShareCommandLine::parse(arguments);
    if (std::holds_alternative<ShareCommandLine::Help>(parsed)) {
        QTextStream(stdout) << ShareCommandLine::usage();
        return 0;
    }
    if (const auto *failure = std::get_if<ShareCommandLine::Failure>(&parsed)) {
        QTextStream(stderr) << "OndrixShareExtension: " << failure->message << "\n" << ShareCommandLine::usage();
        return 2;
    }

    if (!extensionMainDisplayIsReachable()) {
        QTextStream(stderr) << "OndrixShareExtension: the share window needs a display, and none can be reached "
                               "(DISPLAY is \"" << qEnvironmentVariable("DISPLAY") << "\").\n"
                            << "Without a desktop, run it under a virtual X server: xvfb-run -a OndrixShareExtension "
                               "[options]\n";
        return 2;
    }
    QApplication application(argc, argv);
    platform::Bundle::setMain(platform::Bundle::named(QStringLiteral("OndrixShareExtension")));
    // A share that ends without storing what was inserted is no success, so
    // a script running the program learns of it too.
    const ShareSession *running = nullptr;
    ShareSession session(std::get<QList<platform::ExtensionItem>>(parsed),
                         [&running] { QCoreApplication::exit(running ? running->exitStatus() : 1); });
    running = &session;
    session.show();
    return session.isCompleted() ? session.exitStatus() : QApplication::exec();
}

} // namespace ondrix
