#pragma once
#include "OndrixShareKitExport.h"
#include <QList>
#include <functional>
#include <memory>
#include <optional>
#include "LibraryManager/RootsConfiguration.h"
#include "Platform/Extensions/ExtensionItem.h"

namespace ondrix {

class AlertPresenter;
class DestinationChooser;
class ShareDestinationHost;
class ShareExtensionContext;
class ShareViewController;
class ShareWindow;

/// One share request on screen: the window, its alerts, the context with
/// the shared items and the controller, wired as the program runs them.
/// The controller goes before the window, taking the library down with it.
class ONDRIX_SHARE_KIT_EXPORT ShareSession {
public:
    /// `onCompletion` runs once, when Done or Cancel completed the request.
    ShareSession(QList<platform::ExtensionItem> items, std::function<void()> onCompletion,
                 RootsConfiguration roots = RootsConfiguration::extension(),
                 std::shared_ptr<AlertPresenter> alerts = nullptr);
    ~ShareSession();
    ShareSession(const ShareSession &) = delete;
    ShareSession &operator=(const ShareSession &) = delete;

    /// Loads, shows and starts the controller.
    void show();

    [[nodiscard]] ShareWindow &window() const { return *m_window; }
    [[nodiscard]] const std::shared_ptr<ShareViewController> &controller() const { return m_controller; }
    [[nodiscard]] const std::shared_ptr<ShareExtensionContext> &context() const { return m_context; }
    [[nodiscard]] bool isCompleted() const;
    /// The program's exit status once the request completed: 0 when what
    /// the person inserted was stored, 1 when it was not (they were told).
    [[nodiscard]] int exitStatus() const;
    [[nodiscard]] const std::shared_ptr<DestinationChooser> &chooser() const { return m_chooser; }

private:
    std::unique_ptr<ShareWindow> m_window;
    std::shared_ptr<AlertPresenter> m_alerts;
    std::shared_ptr<ShareExtensionContext> m_context;
    std::shared_ptr<ShareViewController> m_controller;
    std::unique_ptr<ShareDestinationHost> m_destinationHost;
    std::shared_ptr<DestinationChooser> m_chooser;
};

} // namespace ondrix
