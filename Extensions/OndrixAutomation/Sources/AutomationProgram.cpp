#include "Sources/AutomationProgram.h"
#include "Sources/OnDemandDataSourceStack.h"
#include <QProcess>
#include <QTextStream>
#include <algorithm>
#include <variant>
#include "Automation/Automation.h"
#include "Automation/URLComponents.h"
#include "DataSources/Automations/AutomationAuthorization.h"
#include "DataSources/Automations/AutomationRequestRunner.h"
#include "DataSources/Automations/Automator.h"
#include "DataSources/Stack/WindowDataSourceStack.h"
#include "LibraryManager/LibraryComponentRegistry.h"
#include "LibraryManager/LibraryManager.h"
#include "LibraryManager/RootsConfiguration.h"
#include "OrvexFoundation/Database/SQLiteLogsAtClose.h"
#include "OrvexFoundation/KeyValueStore/ChangeLogStore.h"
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

/// Whether a link needs the calendar manager: to tie a note to an event, or
/// for the window's stack when it opens or selects something (its calendar
/// list). A link that only writes leaves the calendars' files alone.
bool needsCalendars(const Automation &automation) {
    const auto linksAnEvent = [](const Automation::SectionUpdate &content) {
        return std::any_of(content.contentChanges().cbegin(), content.contentChanges().cend(), [](const auto &change) {
            return std::holds_alternative<Automation::SectionUpdate::Event>(change);
        });
    };
    return std::visit(
        [&](const auto &value) {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, Automation::CreateSection> || std::is_same_v<T, Automation::AppendToSection> ||
                          std::is_same_v<T, Automation::ReplaceSection>)
                return value.select || linksAnEvent(value.content);
            else if constexpr (std::is_same_v<T, Automation::CreateDocument>)
                return value.select;
            else
                return !std::is_same_v<T, Automation::CreateCategory>;
        },
        automation.value());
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
        // The calendar manager is there for links that tie a note to an event
        // or show something.
        QList<LibraryComponentType> components{LibraryComponentType::storeManager};
        if (needsCalendars(request.automation))
            components.append(LibraryComponentType::calendarManager);
        const std::shared_ptr<LibraryManager> library = LibraryManager::create(
            RootsConfiguration::application(), components,
            QList<LibraryServiceType>{LibraryServiceType::uiDatabase}, LibraryComponentRegistry::standard());
        bool opened = false;
        // The start looks at every store's file for changes of other
        // programs; the store the link writes then takes the connection its
        // look opened.
        orvex::ChangeLogStore::keepConnectionsOfFileLooks(true);
        try {
            library->setup();
            library->awake();
            library->start(false);
            opened = true;
            {
                // The window's stack without a window: selections an automation
                // makes are real, and it is gone before the library closes.
                // It is made when the link first shows or selects something.
                const auto stack = std::make_shared<OnDemandDataSourceStack>(
                    library, [library] { return WindowDataSourceStack::create(library, std::nullopt); });
                const auto automator = std::make_shared<Automator>(stack);
                outcome = runAdmittedAutomation(request, *automator, authorization);
            }
            library->waitUntilFinished();
            // One link per process: the next link's program reads the
            // databases' logs as they are.
            orvex::leaveLogsOfOpenDatabasesAtClose();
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
        // The connections no store took close now, leaving the logs as they are.
        orvex::ChangeLogStore::keepConnectionsOfFileLooks(false);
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
