#include "Sources/Destinations/DestinationChooser.h"

#include "DataSources/Sidebar/SidebarItem.h"
#include "NSItemProvider/Destination.h"
#include "OndrixMacEditor/EditorTexts.h"
#include "OndrixMacEditor/Popovers/PopoverMenuController.h"
#include "OndrixMacEditor/Themes/MacTheme.h"
#include "OndrixMacEditor/Themes/ThemeManager.h"
#include "Sources/Destinations/DestinationHost.h"

namespace ondrix {

namespace {

QString destinationChooserRecentTitle() {
    return localizedText(QStringLiteral("sharingextension.recentButtonTitle"), QStringLiteral("Recent"));
}

} // namespace

DestinationHost::~DestinationHost() = default;

DestinationChooser::DestinationChooser(Private, DestinationHost &host) : m_host(host) {}

DestinationChooser::~DestinationChooser() {
    if (const auto presented = m_presented.lock()) {
        presented->closeHandler = nullptr;
        presented->dismissHandler = nullptr;
    }
}

std::shared_ptr<DestinationChooser> DestinationChooser::create(DestinationHost &host) {
    auto chooser = std::make_shared<DestinationChooser>(Private{}, host);
    const std::weak_ptr<DestinationChooser> weakChooser = chooser;
    chooser->m_menus = std::make_unique<DestinationMenus>(host, chooser->m_sources, weakChooser, [weakChooser](QWidget *button) {
        if (const auto self = weakChooser.lock())
            self->m_creation->showTemplates(button);
    });
    chooser->m_creation = std::make_unique<DestinationCreation>(host, *chooser);
    return chooser;
}

void DestinationChooser::showDestinationMenu() {
    if (!m_sources.sidebarItems()) {
        // Never wait on the main thread: open once the tree is published.
        if (!m_openingQueued) {
            m_openingQueued = true;
            const std::weak_ptr<DestinationChooser> weakSelf = weak_from_this();
            m_sources.whenSidebarItemsReady([weakSelf] {
                if (const auto self = weakSelf.lock()) {
                    self->m_openingQueued = false;
                    self->openDestinationMenu();
                }
            });
        }
        return;
    }
    openDestinationMenu();
}

void DestinationChooser::openDestinationMenu() {
    if (const auto presented = m_presented.lock()) {
        // A second click closes the chooser.
        presented->closeMenu();
        return;
    }
    const auto items = m_menus->destinationMenuItems();
    auto menu = PopoverMenuController::create(items, nullptr);
    menu->setTitle(QStringLiteral(" "));
    menu->maximumNumberOfVisibleItems = 13;
    menu->metrics.cellIndentationInset = 8;
    menu->animateSubmenuTransitions = false;
    // The search box shows from the start: a person sees there is a search
    // before typing into it (every level takes this over).
    menu->alwaysShowSearchQuery = true;
    const auto theme = ThemeManager::shared().theme();
    const std::weak_ptr<DestinationChooser> weakSelf = weak_from_this();
    menu->backButtonReplacement = PopoverMenuNavigationButton{
        QString(), theme->image(StyleKitImage::sidebarIconPlus, false, theme->iconTintColor(), QSizeF(16, 16)),
        localizedText(QStringLiteral("sidebar.plusButtonAccessibilityLabel"), QStringLiteral("New project")),
        localizedText(QStringLiteral("sidebar.plusButtonAccessibilityHint"), QStringLiteral("Creates a new project")),
        [weakSelf] {
            if (const auto self = weakSelf.lock())
                self->performMenuAction(QStringLiteral("createNewProject:"), nullptr);
        }};
    menu->responder = shared_from_this();
    menu->viewWillAppear();
    addRecentButton(*menu, nullptr);
    menu->submenuWillShowHandler = [weakSelf](PopoverMenuController &level, const MenuItemPtr &item) {
        const auto self = weakSelf.lock();
        if (!self)
            return;
        if (item->title != destinationChooserRecentTitle())
            self->addRecentButton(level, item);
        if (const auto children = item->storedChildItems())
            level.searchHandler = [weakSelf, children = *children](PopoverMenuController &searched) {
                if (const auto chooser = weakSelf.lock())
                    chooser->m_menus->searchNotes(searched, children);
            };
    };
    menu->searchHandler = [weakSelf, items](PopoverMenuController &searched) {
        if (const auto self = weakSelf.lock())
            self->m_menus->searchProjects(searched, items);
    };
    menu->closeHandler = [weakSelf] {
        if (const auto self = weakSelf.lock())
            self->menuDidClose();
    };
    m_presented = menu;
    if (const auto current = m_host.currentDestination()) {
        // Start on the current project's notes, the projects one step back.
        auto project = SidebarItem::forDocument(current->document());
        auto opener = MenuItem::create();
        opener->setChildItems(m_menus->noteMenuItems(*project));
        menu->showSubmenu(opener, false, std::nullopt);
    }
    m_host.setHeaderOpenLook(true);
    m_host.presentDestinationPopover(menu);
}

void DestinationChooser::menuDidClose() {
    m_presented.reset();
    m_host.setHeaderOpenLook(false);
}

void DestinationChooser::addRecentButton(PopoverMenuController &level, const MenuItemPtr &) {
    const std::weak_ptr<DestinationChooser> weakSelf = weak_from_this();
    level.accessoryButton = PopoverMenuNavigationButton{destinationChooserRecentTitle(), nullptr, destinationChooserRecentTitle(),
                                                        QString(), [weakSelf] {
                                                            if (const auto self = weakSelf.lock())
                                                                self->showRecentNotes();
                                                        }};
    level.updateNavigationBar();
}

void DestinationChooser::selectDestination(const MenuItemPtr &sender) {
    if (!sender)
        return;
    if (const auto *destination = std::any_cast<Destination>(&sender->representedObject))
        select(*destination);
}

void DestinationChooser::showRecentNotes() {
    const auto presented = m_presented.lock();
    if (!presented)
        return;
    auto recent = MenuItem::create(destinationChooserRecentTitle());
    recent->setChildItems(m_menus->recentlyEditedMenuItems(std::nullopt));
    presented->showSubmenu(recent, true, 10);
}

void DestinationChooser::hideRecentNotes() {
    if (const auto presented = m_presented.lock())
        presented->hideSubmenu(true);
}

void DestinationChooser::selectRecentlyEditedSection(const MenuItemPtr &sender) {
    if (!sender)
        return;
    const auto *section = std::any_cast<Section>(&sender->representedObject);
    if (!section)
        return;
    if (const auto destination = DestinationSources::destination(*section, m_host.storeManager())) {
        select(*destination);
        return;
    }
    m_host.showAlert(localizedText(QStringLiteral("sharingextension.errorLoadingRecentNoteTitle"), QStringLiteral("The note cannot be opened")),
                     localizedText(QStringLiteral("sharingextension.errorLoadingRecentNoteMessage"),
                                   QStringLiteral("It may have been deleted or hidden, or its project is hidden.")));
}

void DestinationChooser::select(const Destination &destination) {
    m_host.changeDestination(destination);
    m_host.scrollBodyToBeginning();
    const bool defaultTitle = destination.section().title() == Section::defaultTitle();
    const std::weak_ptr<DestinationChooser> weakSelf = weak_from_this();
    m_host.runAfter(200, [weakSelf, defaultTitle] {
        const auto self = weakSelf.lock();
        if (!self)
            return;
        // A default title is replaced by typing; any other note is continued.
        if (defaultTitle)
            self->m_host.focusTitleSelectingAll();
        else
            self->m_host.moveInsertionPointToEndOfBody();
    });
}

bool DestinationChooser::performMenuAction(const QString &action, const MenuItemPtr &sender) {
    const auto keepAlive = shared_from_this();
    if (action == QLatin1String("selectDestination:"))
        selectDestination(sender);
    else if (action == QLatin1String("selectRecentlyEditedSection:"))
        selectRecentlyEditedSection(sender);
    else if (action == QLatin1String("showRecentNotes:"))
        showRecentNotes();
    else if (action == QLatin1String("hideRecentNotes:"))
        hideRecentNotes();
    else if (action == QLatin1String("createNewProject:"))
        m_creation->createNewProject();
    else if (action == QLatin1String("createNewNote:"))
        m_creation->createNewNote(sender);
    else if (action == QLatin1String("createNewNoteFromTemplate:"))
        m_creation->createNewNoteFromTemplate(sender);
    else
        return false;
    return true;
}

} // namespace ondrix
