#include "Sources/AutomationProgram.h"
#include <QProcess>
#include <QTextStream>
#include "Automation/URLComponents.h"
#include "DataSources/Automations/AutomationAuthorization.h"
#include "DataSources/Automations/AutomationRequestRunner.h"
#include "DataSources/Automations/Automator.h"
#include "DataSources/Stack/WindowDataSourceStack.h"
#include "LibraryManager/LibraryComponentRegistry.h"
#include "LibraryManager/LibraryManager.h"
#include "LibraryManager/RootsConfiguration.h"
#include "OrvexFoundation/Logging/Logger.h"

namespace ondrix {

namespace {

const char usage[] = "usage: OndrixAutomation URL\n"
                     "Carries out an ondrix://x-callback-url/… automation link on the library\n"
                     "and opens its x-success or x-error callback.\n";

/// The scheme alone: a callback URL carries the caller's results and titles.
QString schemeOf(const QString &url) {
    const auto components = URLComponents::withString(url);
    return components && components->scheme() ? *components->scheme() : QStringLiteral("(none)");
}

void openCallback(const QString &url) {
    // The opener gets the URL as one argument, never through a shell.
    if (!QProcess::startDetached(QStringLiteral("xdg-open"), {url}))
        orvex::Log().error([&] { return QStringLiteral("Could not start xdg-open for a callback of scheme ") + schemeOf(url); });
}

} // namespace

int automationProgramMain(const QStringList &arguments) {
    QTextStream out(stdout);
    QTextStream err(stderr);
    if (arguments.size() == 2 && (arguments[1] == QLatin1String("--help") || arguments[1] == QLatin1String("-h"))) {
        out << usage;
        return 0;
    }
    if (arguments.size() != 2) {
        err << usage;
        return 2;
    }
    const QString url = arguments[1];
    const StandardAutomationAuthorization authorization;

    // A link refused (unparsable, or naming a callback that may not be
    // opened) is answered before any library is opened or made.
    const AutomationAdmission admission = admitAutomationURL(url, authorization);
    AutomationOutcome outcome = admission.refusal;
    if (admission.request) {
        const AutomationRequest &request = *admission.request;
        // The calendar manager is there for links that tie a note to an event.
        const std::shared_ptr<LibraryManager> library = LibraryManager::create(
            RootsConfiguration::application(),
            QList<LibraryComponentType>{LibraryComponentType::storeManager, LibraryComponentType::calendarManager},
            QList<LibraryServiceType>{LibraryServiceType::uiDatabase}, LibraryComponentRegistry::standard());
        bool opened = false;
        try {
            library->setup();
            library->awake();
            library->start(false);
            opened = true;
            {
                // The window's stack without a window: selections an automation
                // makes are real, and it is gone before the library closes.
                const auto automator = std::make_shared<Automator>(WindowDataSourceStack::create(library, std::nullopt));
                outcome = runAdmittedAutomation(request, *automator, authorization);
            }
            library->waitUntilFinished();
            library->tearDown();
        } catch (const std::exception &error) {
            // What the link did is reported as done only once it is on disk:
            // a save that fails at the end fails the link, with its reason.
            const QString reason = (opened ? QStringLiteral("The changes could not be saved: ")
                                           : QStringLiteral("The library could not be opened: ")) +
                                   QString::fromUtf8(error.what());
            orvex::Log().error([&] { return reason; });
            if (outcome.succeeded || !opened)
                outcome = failedAutomation(request, reason, authorization);
        }
    }

    if (outcome.refusedCallbackURL) {
        orvex::Log().warning([&] {
            return QStringLiteral("Refused to open a callback of scheme ") + schemeOf(*outcome.refusedCallbackURL);
        });
        err << "Refused to open a callback of scheme " << schemeOf(*outcome.refusedCallbackURL) << '\n';
    }
    if (outcome.callbackURL) {
        out << *outcome.callbackURL << '\n';
        out.flush();
        openCallback(*outcome.callbackURL);
    }
    if (!outcome.succeeded) {
        err << outcome.reason << '\n';
        return 1;
    }
    return 0;
}

} // namespace ondrix
