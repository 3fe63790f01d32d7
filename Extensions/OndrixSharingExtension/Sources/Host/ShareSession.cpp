#include "Sources/Host/ShareSession.h"

#include "LibraryManager/LibraryManager.h"
#include "Sources/Controller/ShareViewController.h"
#include "Sources/Destinations/DestinationChooser.h"
#include "Sources/Host/ShareDestinationHost.h"
#include "Sources/Host/ShareExtensionContext.h"
#include "Sources/LinkMetadata/NetworkLinkMetadataFetcher.h"
#include "Sources/Window/ShareWindow.h"
#include "OndrixMacEditor/TextEditor/SectionTextView.h"

namespace ondrix {

namespace {

/// A part the window owns, handed to the controller without ownership.
template <typename T>
std::shared_ptr<T> shareSessionUnowned(T *object) {
    return std::shared_ptr<T>(object, [](T *) {});
}

} // namespace

ShareSession::ShareSession(QList<platform::ExtensionItem> items, std::function<void()> onCompletion,
                           RootsConfiguration roots, std::shared_ptr<AlertPresenter> alerts)
    : m_window(std::make_unique<ShareWindow>()),
      m_alerts(alerts ? std::move(alerts) : std::make_shared<MessageBoxAlertPresenter>(m_window.get())),
      m_context(std::make_shared<ShareExtensionContext>(std::move(items), std::move(onCompletion))) {
    ShareViewController::Parts parts;
    parts.extensionContext = m_context;
    parts.port = shareSessionUnowned<ShareViewPort>(m_window.get());
    parts.alerts = m_alerts;
    parts.bodyTextView = shareSessionUnowned<SectionTextViewProtocol>(m_window->bodyView());
    parts.titleTextView = m_window->titleAdapter();
    parts.makeLinkMetadataFetcher = [] { return std::make_unique<NetworkLinkMetadataFetcher>(); };
    parts.roots = std::move(roots);
    parts.showDestinationMenu = [this] {
        if (m_chooser)
            m_chooser->showDestinationMenu();
    };
    m_controller = ShareViewController::create(std::move(parts));
    m_window->setController(m_controller);
    m_destinationHost = std::make_unique<ShareDestinationHost>(*m_controller, *m_window);
    m_chooser = DestinationChooser::create(*m_destinationHost);
    // Closing the window through the window manager cancels the request.
    m_window->onClose = [this] {
        if (!isCompleted() && m_controller)
            m_controller->cancel();
    };
}

ShareSession::~ShareSession() {
    m_window->onClose = nullptr;
    m_chooser.reset();
    m_controller.reset();
    m_window.reset();
}

void ShareSession::show() {
    m_controller->viewDidLoad();
    // The destinations load in the background once the library is open.
    const std::shared_ptr<LibraryManager> library = sharedLibraryManager();
    m_chooser->sources().fetchSidebarItems(library ? std::optional<QUrl>(library->sharedRoot()) : std::nullopt);
    m_controller->viewWillAppear();
    m_window->show();
    m_controller->viewDidAppear();
    // The window is on the screen before the last note fills it. The step
    // belongs to the window, which the session outlives.
    m_window->afterFirstFrame([this] {
        if (m_controller && !isCompleted())
            m_controller->viewDidShowFirstFrame();
    });
}

bool ShareSession::isCompleted() const { return m_context->completions() > 0; }

int ShareSession::exitStatus() const { return m_controller && !m_controller->sharedContentIsStored() ? 1 : 0; }

} // namespace ondrix
