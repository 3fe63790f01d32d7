#pragma once
#include "OndrixSyncExport.h"
#include <QList>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include "LibraryManager/Services/Sync/CloudService.h"
#include "LibraryManager/Services/Sync/Dropbox/DropboxServiceOperationError.h"
#include "OrvexFoundation/Core/Error.h"

class QObject;

namespace platform {
class DispatchQueue;
struct DropboxOAuthResult;
}

namespace ondrix {

class DropboxMonitor;
class PreferenceKey;

/// The cloud service over Dropbox (kind `dropboxService`): the engine's
/// change sets, bundles and blobs as files of one folder tree ("/sync", or
/// "/sync-dev" in development builds), watched by a `DropboxMonitor`, and
/// the linking of the user's account.
///
/// The app key is a setting (`appKeyPreferenceKey`); without one the
/// service sets up and runs harmlessly, and linking fails at once with a
/// failed authentication that says so. Linking, unlinking and redirect
/// results run one at a time on the queue "dropbox-auth"; every report to a
/// completion comes on the main thread.
class ONDRIX_SYNC_EXPORT DropboxService : public CloudService {
public:
    static constexpr LibraryServiceType serviceType = LibraryServiceType::dropboxService;
    using OperationError = DropboxServiceOperationError;

    /// Why linking a Dropbox account did not happen.
    class ActivationError : public orvex::Error {
    public:
        enum class Case {
            failedAuthentication,   // the account linking ended with an error
            busy,                   // another linking is still under way
            canceledByUser,
            canceledByOS,           // the program did not start the linking
        };
        explicit ActivationError(Case errorCase);
        /// The linking ended with the client's error kind and its text
        /// ("No description" when the client gave none).
        static ActivationError failedAuthentication(QString oAuth2Error, QString description);
        ~ActivationError() override;

        [[nodiscard]] Case errorCase() const { return m_case; }
        [[nodiscard]] const QString &oAuth2Error() const { return m_oAuth2Error; }
        [[nodiscard]] QString domain() const override;
        [[nodiscard]] int code() const override;
        /// The linking's own text for a failed authentication, else the case.
        [[nodiscard]] QString description() const override;

    private:
        Case m_case;
        QString m_oAuth2Error;
        QString m_description;
    };
    using ActivationCompletion = std::function<void(std::shared_ptr<const ActivationError> error)>;
    /// Set by the program: shows the account linking (it opens the page of
    /// `DropboxClientsManager::beginAuthorization()`) and tells through
    /// `result` whether it did.
    using ActivationHandler = std::function<void(QObject *viewController, std::function<void(bool started)> result)>;
    /// (store identifier, item identifier)
    using IdentifierPair = std::pair<QString, QString>;

    /// The Dropbox app key of this installation: a setting, not set by default.
    static const PreferenceKey &appKeyPreferenceKey();
    /// Bundle identifiers of development builds contain this text.
    static const QString &developmentMarker();
    /// The OAuth error kind reported when linking cannot start for want of an app key.
    static const QString &missingAppKeyErrorKind();

    explicit DropboxService(LibraryManager &libraryManager);
    ~DropboxService() override;

    [[nodiscard]] LibraryServiceType libraryServiceType() const override { return serviceType; }

    [[nodiscard]] const QString &appKey() const { return m_appKey; }
    /// "db-" followed by the app key.
    [[nodiscard]] QString appUrlScheme() const;
    [[nodiscard]] const QString &rootDropboxPath() const { return m_rootDropboxPath; }
    /// The folder of the library's private root that keeps the account's
    /// tokens where no keyring answers (made, readable only by the user, at
    /// the first link).
    [[nodiscard]] QString tokenFileFolder() const;
    /// Made by `awake()`; null before.
    [[nodiscard]] std::shared_ptr<DropboxMonitor> dropboxMonitor() const;

    // -- What the engine asks of the back end --------------------------------
    [[nodiscard]] QString cloudServiceName() const override { return QStringLiteral("Dropbox Service"); }
    [[nodiscard]] QString cloudServiceHumanReadableName() const override { return QStringLiteral("DropboxService.db"); }
    [[nodiscard]] QString changeSetBundleManifestFileName() const override {
        return QStringLiteral("DropboxChangeSetBundles.db");
    }
    [[nodiscard]] bool changeSetsOrderIsGuaranteed() const override { return false; }
    [[nodiscard]] bool usesChangeSetBundles() const override { return true; }

    void setup() override;
    void awake() override;
    void start(bool inSuspendedState) override;

    Operations prepareForUploadOperations(Store &store) override;
    Operations uploadOperations(const QList<ChangeSetPayload> &forChangeSetPayloads, Store &store,
                                const QString &deviceIdentifier,
                                const MissingChangeSetFilter &filteringPriorToUploadWith) override;
    Operations uploadOperations(const std::pair<ChangeSetBundleMetadataPayload, ChangeSetBundlePayload> &pair,
                                Store &store) override;
    Operations uploadOperations(const QStringList &forBlobIdentifiers, Store &store) override;
    /// Throws OperationError (missingDropboxMonitor) before `awake()`.
    Operations downloadOperations() override;
    Operations deletionOperations(const QString &storeIdentifier) override;
    Operations removeAllStoresFromCloudOperations() override;

    // -- Account linking ----------------------------------------------------------
    [[nodiscard]] ActivationHandler activationHandler() const;
    void setActivationHandler(ActivationHandler handler);
    /// Between `activate` and the report of its outcome.
    [[nodiscard]] bool isActivating() const;
    /// Starts linking an account, shown over `viewController` when there is
    /// one; returns at once. The completion, on the main thread, gets no
    /// error once linked (sync then on) or why not. A second call while one
    /// is under way stops the monitor, forgets the cloud's contents and
    /// replaces the first completion, which is never called.
    virtual void activate(QObject *viewController, ActivationCompletion completion);
    /// Unlinks the account and stops all Dropbox work; returns at once. The
    /// completion, on the main thread, gets no error.
    virtual void deactivate(ErrorCompletion completion);
    /// Hands a URL the program received to the clients manager; the
    /// completion gets whether it was the answer of a linking started here.
    /// The linking's outcome goes to the activation's completion.
    void handleRedirectURL(const QUrl &url, std::function<void(bool handled)> completion);

    /// Every change set the monitor has seen and not yet downloaded, store
    /// by store. Throws OperationError (missingDropboxMonitor) before `awake()`.
    [[nodiscard]] QList<IdentifierPair> changeSetsToDownload() const;

private:
    void activationHandlerDidFinish(bool started);
    void completeActivation(std::shared_ptr<const ActivationError> error);
    void processRedirectResult(const platform::DropboxOAuthResult &result);
    void startMonitor();
    void stopMonitor();
    void clearCachedCloudContents();
    void handleDownloadedBundleMetadata(const QList<ChangeSetBundleMetadataPayload> &payloads,
                                        const QString &storeIdentifier);
    void handleDownloadedBundlePayloads(const QList<QUrl> &fileURLs);
    void handleDownloadedChangeSets(const QList<ChangeSetPayload> &payloads, const QList<IdentifierPair> &requested,
                                    const std::shared_ptr<DropboxMonitor> &monitor);
    void handleDownloadedBlobs(const QList<DownloadedBlob> &blobs, const QString &storeIdentifier,
                               const QStringList &requestedBlobIdentifiers);

    QString m_appKey;
    QString m_rootDropboxPath;
    std::shared_ptr<platform::DispatchQueue> m_authenticationQueue;
    mutable std::mutex m_dropboxMutex;   // the fields below
    std::shared_ptr<DropboxMonitor> m_dropboxMonitor;
    ActivationCompletion m_activationCompletionHandler;
    ActivationHandler m_activationHandler;
};

} // namespace ondrix
