#pragma once
#include "OndrixSyncExport.h"
#include <atomic>
#include <functional>
#include <memory>
#include "LibraryManager/Services/Sync/CloudServicePreference.h"

namespace ondrix {

class AlertPresenter;
class CloudService;
class LibraryManager;
struct AlertRequest;

/// Moves the library from one cloud service to another (or to none). It
/// asks the user what becomes of the data in the service being left,
/// removes that data when asked to, disables the old service, enables or
/// links the new one and records the new choice. The preference changes
/// only when the old service has been disabled (to `none`) and when the new
/// one is on (to it): after a failure while enabling, sync is off.
///
/// The user is asked through the presenter, always from the main queue and
/// asynchronously, so `change` usually returns before the answer. The
/// framework draws no windows: without a presenter every alert takes its
/// cautious answer (cancel, or its only button).
class ONDRIX_SYNC_EXPORT CloudServiceSwitcher : public std::enable_shared_from_this<CloudServiceSwitcher> {
public:
    using Completion = std::function<void(bool changed)>;

    static std::shared_ptr<CloudServiceSwitcher> create(std::shared_ptr<LibraryManager> libraryManager,
                                                        std::shared_ptr<AlertPresenter> presenter);
    ~CloudServiceSwitcher();

    [[nodiscard]] const std::shared_ptr<LibraryManager> &libraryManager() const { return m_libraryManager; }
    [[nodiscard]] const std::shared_ptr<AlertPresenter> &presenter() const { return m_presenter; }
    /// Set by the program; while false, Dropbox cannot be chosen.
    [[nodiscard]] bool dropboxAppIsInstalled() const { return m_dropboxAppIsInstalled.load(); }
    void setDropboxAppIsInstalled(bool installed) { m_dropboxAppIsInstalled.store(installed); }

    /// Changes from `from` to `to`. The completion is called exactly once:
    /// true when the library now syncs through `to` (or nothing had to
    /// change), false when the change was cancelled or failed. Equal
    /// preferences, and none to iCloud, complete before this returns.
    void change(CloudServicePreference from, CloudServicePreference to, Completion completionHandler);

private:
    struct Alert;
    using Step = std::function<void(bool succeeded)>;

    CloudServiceSwitcher(std::shared_ptr<LibraryManager> libraryManager, std::shared_ptr<AlertPresenter> presenter);

    void show(Alert alert) const;
    void showNotice(const char *messageKey, const char *informationKey, const QString &substituted = {}) const;
    void removeData(CloudServicePreference of, Step then) const;
    void disable(CloudServicePreference current, bool previousSucceeded, Step then) const;
    void enable(CloudServicePreference wanted, bool previousSucceeded, const Completion &completion) const;
    void activateDropbox(const Completion &completion) const;
    [[nodiscard]] std::shared_ptr<CloudService> service(CloudServicePreference preference) const;

    std::shared_ptr<LibraryManager> m_libraryManager;
    std::shared_ptr<AlertPresenter> m_presenter;
    std::atomic<bool> m_dropboxAppIsInstalled{true};
};

} // namespace ondrix
