/*
 * Carries out a change of cloud service as a chain of steps: ask the user, perhaps remove the
 * data, disable the old service, enable the new one. Each step hands a success flag to the next,
 * and a false flag passes through the rest without further work until it reaches the caller's
 * completion. The steps may finish later from a service's callback, so their closures hold the
 * switcher by shared pointer. Alerts are queued on the main queue, and only the first question
 * steers the chain; later notices just inform.
 */
#include "LibraryManager/Services/Sync/CloudServiceSwitcher.h"

#include <QList>
#include <QVariantList>
#include "Core/AlertPresenter.h"
#include "Core/FoundationBundle.h"
#include "LibraryManager/LibraryManager.h"
#include "LibraryManager/Services/Sync/CloudKit/CloudKitService.h"
#include "LibraryManager/Services/Sync/Dropbox/DropboxService.h"
#include "OrvexFoundation/Logging/Logger.h"
#include "OrvexFoundation/Text/Localization.h"
#include "Platform/Operations/OperationQueue.h"

namespace ondrix {

namespace {

QString text(const char *key) { return orvex::localized(QString::fromLatin1(key), foundationBundle()); }

QString text(const char *key, const QVariantList &substituting) {
    return orvex::localized(QString::fromLatin1(key), substituting, foundationBundle());
}

// The block is only queued here, so callers must capture what it needs by value.
void onMainQueue(std::function<void()> block) { platform::OperationQueue::main()->addOperation(std::move(block)); }

} // namespace

/// One alert to show: its texts and its buttons in display order. The
/// button's kind does not change how the alert looks.
struct CloudServiceSwitcher::Alert {
    // The code that shows an alert passes on the titles alone and never reads this type; a
    // button's role comes from its position and its handler.
    enum class ButtonActionType { normal = 0, cancel = 1, delete_ = 2 };
    struct ButtonAction {
        QString title;
        ButtonActionType type;
        std::function<void()> handler;
    };
    QString message;
    QString information;
    // The presenter answers with an index into this list, and index 1 is the fallback for an alert
    // closed without a choice. An alert with several buttons must therefore have its cautious one
    // second.
    QList<ButtonAction> buttonActions;
};

std::shared_ptr<CloudServiceSwitcher> CloudServiceSwitcher::create(std::shared_ptr<LibraryManager> libraryManager,
                                                                   std::shared_ptr<AlertPresenter> presenter) {
    // The constructor is private, which rules out std::make_shared, and the steps call
    // shared_from_this, which needs an owning shared pointer to exist already.
    return std::shared_ptr<CloudServiceSwitcher>(new CloudServiceSwitcher(std::move(libraryManager), std::move(presenter)));
}

CloudServiceSwitcher::CloudServiceSwitcher(std::shared_ptr<LibraryManager> libraryManager,
                                           std::shared_ptr<AlertPresenter> presenter)
    : m_libraryManager(std::move(libraryManager)), m_presenter(std::move(presenter)) {}

CloudServiceSwitcher::~CloudServiceSwitcher() = default;

// For cloudKit to dropbox with the data kept, the path is: alert, third button, disable saves
// none, enable links Dropbox, and success saves dropbox. Each branch ends in one call of the
// completion, which a new branch has to keep up.
void CloudServiceSwitcher::change(CloudServicePreference from, CloudServicePreference to, Completion completionHandler) {
    if (from == to) {
        completionHandler(true);
        return;
    }
    // Each step holds the switcher until the change has ended.
    const std::shared_ptr<const CloudServiceSwitcher> self = shared_from_this();
    // The flag tells whether the step before went well. Disable passes it on when false, and
    // enable then reports false to the caller.
    const auto disableThenEnable = [self, from, to, completionHandler](bool succeeded) {
        self->disable(from, succeeded, [self, to, completionHandler](bool disabled) {
            self->enable(to, disabled, completionHandler);
        });
    };
    // With no old service there is no data to ask about, so the alert is skipped and disable has
    // nothing to do.
    if (from == CloudServicePreference::none) {
        disableThenEnable(true);
        return;
    }

    const QString current = cloudServicePreference::displayedString(from);
    Alert alert;
    alert.message = text("services.removeOndrixDataFromCloudServiceMessage", {current});
    alert.information = to == CloudServicePreference::none
                            ? text("services.disableCloudServiceInfo", {current})
                            : text("services.needToDisableOldCloudServiceInfo",
                                   {cloudServicePreference::displayedString(to), current});
    // The order matters: 0 removes the data first, 1 cancels, 2 keeps the data and goes straight
    // on. Cancelling calls the completion directly, before any service or preference has been
    // touched.
    alert.buttonActions = {
        {text("services.removeDataButton"), Alert::ButtonActionType::delete_,
         [self, from, disableThenEnable] { self->removeData(from, disableThenEnable); }},
        {text("alert.cancelButton"), Alert::ButtonActionType::cancel, [completionHandler] { completionHandler(false); }},
        {text("services.keepDataButton"), Alert::ButtonActionType::normal, [disableThenEnable] { disableThenEnable(true); }},
    };
    show(std::move(alert));
}

void CloudServiceSwitcher::show(Alert alert) const {
    // The block holds its own presenter and alert, so it does not depend on the switcher still
    // existing when the main queue gets to it.
    const std::shared_ptr<AlertPresenter> presenter = m_presenter;
    onMainQueue([presenter, alert = std::move(alert)] {
        AlertRequest request{alert.message, alert.information, {}};
        for (const Alert::ButtonAction &action : alert.buttonActions)
            request.buttons.append(action.title);
        // The actions are copied into the answer's closure because the presenter may call it after
        // this block has ended.
        const QList<Alert::ButtonAction> actions = alert.buttonActions;
        const auto choose = [actions](int chosen) {
            // An alert closed another way takes the second button, the
            // cautious one; one with a single button takes that.
            if (chosen < 0 || chosen >= actions.size())
                chosen = actions.size() > 1 ? 1 : 0;
            if (chosen < actions.size())
                actions.at(chosen).handler();
        };
        // Without a presenter the answer is -1, which becomes 1 for the three-button question, so
        // the change is cancelled, and 0 for a notice, whose handler does nothing.
        if (!presenter) {
            ORVEX_LOG_WARNING(QStringLiteral("No presenter to show the alert: ") + alert.message);
            choose(-1);
            return;
        }
        presenter->present(request, choose);
    });
}

// A null string, the default, means that the texts take no substitution. An empty but non-null
// string is still substituted, and the same value goes into both texts.
void CloudServiceSwitcher::showNotice(const char *messageKey, const char *informationKey, const QString &substituted) const {
    Alert alert;
    alert.message = substituted.isNull() ? text(messageKey) : text(messageKey, {substituted});
    alert.information = substituted.isNull() ? text(informationKey) : text(informationKey, {substituted});
    alert.buttonActions = {{text("alert.okButton"), Alert::ButtonActionType::normal, [] {}}};
    show(std::move(alert));
}

std::shared_ptr<CloudService> CloudServiceSwitcher::service(CloudServicePreference preference) const {
    switch (preference) {
    case CloudServicePreference::none: return nullptr;
    case CloudServicePreference::cloudKit: return m_libraryManager->cloudKitService();
    case CloudServicePreference::dropbox: return m_libraryManager->dropboxService();
    }
    return nullptr;
}

// Passes on false only when there is no such service. A removal that fails is logged and shown,
// yet still passes on true, so the old service is disabled either way.
void CloudServiceSwitcher::removeData(CloudServicePreference of, Step then) const {
    const std::shared_ptr<CloudService> cloud = service(of);
    if (!cloud) {
        then(false);
        return;
    }
    const std::shared_ptr<const CloudServiceSwitcher> self = shared_from_this();
    cloud->removeAllStoresFromCloud([self, of, then](platform::ErrorPointer error) {
        // The rest of the change continues from the main queue, whichever thread the service
        // reports on.
        onMainQueue([self, of, then, error] {
            if (error) {
                ORVEX_LOG_ERROR(QStringLiteral("Failed to remove the data from the cloud: ") + error->description());
                // The user learns of it, and the switch goes on: the data
                // left behind is no longer synced.
                self->showNotice("services.failedToRemoveDataMessage", "services.failedToRemoveDataInfo",
                                 cloudServicePreference::displayedString(of));
            }
            then(true);
        });
    });
    // Stops the sync work under way; the removal itself cannot be interrupted.
    cloud->setIsEnabled(false);
}

// Turns the old service off and records none as the choice, which is the state a later failure to
// enable leaves behind.
void CloudServiceSwitcher::disable(CloudServicePreference current, bool previousSucceeded, Step then) const {
    if (!previousSucceeded) {
        then(false);
        return;
    }
    switch (current) {
    case CloudServicePreference::none:
        then(true);
        return;
    case CloudServicePreference::cloudKit: {
        const std::shared_ptr<CloudKitService> cloudKit = m_libraryManager->cloudKitService();
        if (!cloudKit) {
            then(false);
            return;
        }
        // Nothing after this point can report a failure, so the choice is cleared at once, unlike
        // for Dropbox below.
        cloudServicePreference::save(CloudServicePreference::none);
        cloudKit->setIsEnabled(false);
        then(true);
        return;
    }
    case CloudServicePreference::dropbox: {
        const std::shared_ptr<DropboxService> dropbox = m_libraryManager->dropboxService();
        if (!dropbox) {
            then(false);
            return;
        }
        const std::shared_ptr<const CloudServiceSwitcher> self = shared_from_this();
        // Deactivation can fail, so the preference is cleared only once it has succeeded. After an
        // error it is left as it was, and the new service is not enabled.
        dropbox->deactivate([self, then](platform::ErrorPointer error) {
            if (error) {
                self->showNotice("services.cancelDropboxFailedMessage", "services.cancelDropboxFailedInfo");
                then(false);
                return;
            }
            cloudServicePreference::save(CloudServicePreference::none);
            then(true);
        });
        return;
    }
    }
}

// Reached once the old service is off, or with false after a cancelled chain of steps, in which
// case it only reports the failure.
void CloudServiceSwitcher::enable(CloudServicePreference wanted, bool previousSucceeded, const Completion &completion) const {
    if (!previousSucceeded) {
        completion(false);
        return;
    }
    switch (wanted) {
    case CloudServicePreference::none:
        // Nothing needs saving, since disabling the old service has already recorded none.
        completion(true);
        return;
    case CloudServicePreference::cloudKit: {
        const std::shared_ptr<CloudKitService> cloudKit = m_libraryManager->cloudKitService();
        if (!cloudKit) {
            completion(false);
            return;
        }
        cloudServicePreference::save(CloudServicePreference::cloudKit);
        cloudKit->setIsEnabled(true);
        completion(true);
        return;
    }
    case CloudServicePreference::dropbox:
        activateDropbox(completion);
        return;
    }
}

void CloudServiceSwitcher::activateDropbox(const Completion &completion) const {
    const std::shared_ptr<DropboxService> dropbox = m_libraryManager->dropboxService();
    if (!dropbox) {
        completion(false);
        return;
    }
    // This is checked only after the old service was disabled. Going from cloudKit to dropbox
    // without the app thus ends with a notice, a false completion and none as the saved choice.
    if (!dropboxAppIsInstalled()) {
        showNotice("services.dropboxAppIsNotInstalledMessage", "services.dropboxAppIsNotInstalledInfo");
        completion(false);
        return;
    }
    const std::shared_ptr<const CloudServiceSwitcher> self = shared_from_this();
    // A null error means success. Only then is dropbox saved, so the preference does not name a
    // service whose linking is still under way.
    dropbox->activate(nullptr, [self, completion](std::shared_ptr<const DropboxService::ActivationError> error) {
        if (!error) {
            cloudServicePreference::save(CloudServicePreference::dropbox);
            completion(true);
            return;
        }
        using Case = DropboxService::ActivationError::Case;
        // The cases differ only in what the user is told; each of them goes on to the false
        // completion below.
        switch (error->errorCase()) {
        case Case::busy:
            self->showNotice("services.dropboxActivationOngoingMessage", "services.dropboxActivationOngoingInfo");
            break;
        case Case::canceledByUser:
            self->showNotice("services.dropboxActivationCanceledMessage", "services.dropboxActivationCanceledInfo");
            break;
        case Case::canceledByOS:
            self->showNotice("services.dropboxActivationFailedMessage", "services.dropboxActivationFailedInfo");
            break;
        case Case::failedAuthentication: {
            // Built by hand because only the information text takes the error's description, while
            // a notice would substitute it into the message too.
            Alert alert;
            alert.message = text("services.dropboxActivationFailedMessage");
            alert.information = text("services.dropboxActivationFailedWithMessageInfo", {error->description()});
            alert.buttonActions = {{text("alert.okButton"), Alert::ButtonActionType::normal, [] {}}};
            self->show(std::move(alert));
            break;
        }
        }
        // The notice has merely been queued, so the caller hears of the failure without waiting
        // for the user to close it. No preference is written here.
        completion(false);
    });
}

} // namespace ondrix
