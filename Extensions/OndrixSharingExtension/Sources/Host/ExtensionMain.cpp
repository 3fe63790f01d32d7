#include "Sources/Host/ExtensionMain.h"

#include <QApplication>
#include <QTextStream>
#include <cstdio>
#include "Platform/Resources/Bundle.h"
#include "Sources/Controller/ShareViewController.h"
#include "Sources/Host/ShareCommandLine.h"
#include "Sources/Host/ShareExtensionContext.h"
#include "Sources/LinkMetadata/NetworkLinkMetadataFetcher.h"
#include "Sources/Window/ShareWindow.h"
#include "Sources/Window/StandInBodyTextView.h"
#include "TextTransformation/Editing/HeadlessSectionTextView.h"

namespace ondrix {

namespace {

template <typename T>
std::shared_ptr<T> extensionMainUnowned(T *object) {
    return std::shared_ptr<T>(object, [](T *) {});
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

    QApplication application(argc, argv);
    platform::Bundle::setMain(platform::Bundle::named(QStringLiteral("OndrixShareExtension")));
    ShareWindow window;
    MessageBoxAlertPresenter alerts(&window);
    const auto context = std::make_shared<ShareExtensionContext>(std::get<QList<platform::ExtensionItem>>(parsed),
                                                                 [] { QCoreApplication::exit(0); });
    ShareViewController::Parts parts;
    parts.extensionContext = context;
    parts.port = extensionMainUnowned<ShareViewPort>(&window);
    parts.alerts = extensionMainUnowned<AlertPresenter>(&alerts);
    parts.bodyTextView = window.bodyView()->model();
    parts.titleTextView = extensionMainUnowned<TitleTextViewProtocol>(window.titleView());
    parts.makeLinkMetadataFetcher = [] { return std::make_unique<NetworkLinkMetadataFetcher>(); };

    std::shared_ptr<ShareViewController> controller = ShareViewController::create(std::move(parts));
    window.onClose = [context, weak = std::weak_ptr<ShareViewController>(controller)] {
        if (context->completions() == 0)
            if (const auto running = weak.lock())
                running->cancel();
    };
    controller->viewDidLoad();
    controller->viewWillAppear();
    window.show();
    controller->viewDidAppear();

    const int status = context->completions() > 0 ? 0 : QApplication::exec();
    window.onClose = nullptr;
    // The controller goes before the window it shows itself in, and takes
    // the library down with it.
    controller.reset();
    return status;
}

} // namespace ondrix
