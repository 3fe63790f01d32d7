#include "Sources/Host/ExtensionMain.h"

#include <QApplication>
#include <QTextStream>
#include "Platform/Resources/Bundle.h"
#include "Sources/Host/ShareCommandLine.h"
#include "Sources/Host/ShareSession.h"

namespace ondrix {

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

    QApplication application(argc, argv);
    platform::Bundle::setMain(platform::Bundle::named(QStringLiteral("OndrixShareExtension")));
    ShareSession session(std::get<QList<platform::ExtensionItem>>(parsed), [] { QCoreApplication::exit(0); });
    session.show();
    return session.isCompleted() ? 0 : QApplication::exec();
}

} // namespace ondrix
