/*
 * Builds the item lists of the chooser's popover: the project tree, the notes of one project, the
 * recent notes and the search results. Project items carry a provider for their children, so a
 * project's store is opened only when its notes are asked for, and it is closed again before items
 * are made from what was read. A choice travels to the target as an action name, with the item's
 * represented object saying what was chosen. The host's current destination decides which items
 * are highlighted, and search filters a given list by title before adding matching recent notes.
 */
#include "Sources/Destinations/DestinationMenus.h"

#include <QLatin1String>
#include "DataSources/SectionOrdering.h"
#include "DataSources/Sidebar/SidebarItem.h"
#include "LibraryManager/Components/BucketManager/Store.h"
#include "LibraryManager/Components/BucketManager/StoreManager.h"
#include "Models/Section.h"
#include "NSItemProvider/Destination.h"
#include "OndrixMacEditor/EditorTexts.h"
#include "OndrixMacEditor/Popovers/MenuItem.h"
#include "OndrixMacEditor/Popovers/MenuItemProvider.h"
#include "OndrixMacEditor/Popovers/PopoverMenuController.h"
#include "OndrixMacEditor/SpringButton.h"
#include "OndrixMacEditor/Themes/MacTheme.h"
#include "OndrixMacEditor/Themes/ThemeManager.h"
#include "Sources/Destinations/DestinationHost.h"
#include "Sources/Destinations/DestinationSources.h"
#include "Sources/Destinations/StringMatcher.h"

namespace ondrix {

namespace {

using DestinationMenuItems = QList<std::shared_ptr<MenuItem>>;

// Looks at the descendants, not just the direct children, so a header whose only projects sit
// inside a category still counts. Hidden projects do not.
bool destinationMenusHoldsProject(const SidebarItem &item) {
    const auto descendants = item.descendants();
    return std::any_of(descendants.begin(), descendants.end(), [](const auto &descendant) {
        return descendant->type().kind() == SidebarItemType::Kind::document && !descendant->isHidden();
    });
}

MenuItem::State destinationMenusState(bool highlighted) {
    return highlighted ? MenuItem::StateFlag::highlighted : MenuItem::StateFlag::normal;
}

// Notes of a project carry a Destination and recent notes a bare Section; this reads the
// identifier from both so that search can compare them. Items carrying something else, or nothing,
// give none.
std::optional<QString> destinationMenusNoteIdentifier(const MenuItem &item) {
    if (const auto *destination = std::any_cast<Destination>(&item.representedObject))
        return destination->section().identifier();
    if (const auto *section = std::any_cast<Section>(&item.representedObject))
        return section->identifier();
    return std::nullopt;
}

} // namespace

DestinationMenus::DestinationMenus(DestinationHost &host, DestinationSources &sources, std::weak_ptr<MenuActionTarget> target,
                                   std::function<void(QWidget *)> showTemplates)
    : m_host(host), m_sources(sources), m_target(std::move(target)), m_showTemplates(std::move(showTemplates)) {}

// A tree that has not arrived gives an empty list, while a tree that yields no items gives the
// single first-run item, so a caller can tell the two apart.
DestinationMenuItems DestinationMenus::destinationMenuItems() {
    if (!m_sources.sidebarItems())
        return {};
    MenuItemProvider::refreshIconsIfNeeded();
    DestinationMenuItems items = menuItems(*m_sources.sidebarItems());
    if (items.isEmpty()) {
        auto firstRun = MenuItem::create(localizedText(QStringLiteral("sharingextension.firstRunTitle"), QStringLiteral("No projects yet")),
                                         m_target.lock());
        firstRun->toolTip = localizedText(QStringLiteral("sharingextension.firstRunMessage"),
                                          QStringLiteral("Open Ondrix once so that its projects appear here."));
        return {firstRun};
    }
    return items;
}

// Flattens the tree depth first: a header is followed by its children in the same list, and only
// the indentation shows the nesting.
DestinationMenuItems DestinationMenus::menuItems(const QList<std::shared_ptr<SidebarItem>> &items) {
    DestinationMenuItems result;
    for (const auto &item : items)
        result.append(menuItems(item));
    return result;
}

DestinationMenuItems DestinationMenus::menuItems(const std::shared_ptr<SidebarItem> &item) {
    const auto kind = item->type().kind();
    if (kind == SidebarItemType::Kind::header || kind == SidebarItemType::Kind::category) {
        // Without this check a group with no project to choose would leave a bare header in the
        // menu.
        if (!destinationMenusHoldsProject(*item))
            return {};
        auto header = MenuItemProvider::headerMenuItem(*item, nullptr, std::nullopt, std::any());
        header->representedObject.reset();
        header->indentationLevel = item->level();
        DestinationMenuItems result{header};
        result.append(menuItems(item->children()));
        return result;
    }
    if (kind != SidebarItemType::Kind::document)
        return {};
    auto project = MenuItemProvider::menuItem(*item, nullptr, std::nullopt, std::any());
    // The item in the tree carries no object; the identifier is set only on the entry at the top
    // of the project's submenu.
    project->representedObject.reset();
    // Projects are indented by at least one step: level 0 becomes 1, while level 3 stays 3.
    project->indentationLevel = std::max(item->level(), 1);
    project->headerItem = MenuItem::create(QStringLiteral(" "));
    const std::weak_ptr<SidebarItem> weakItem = item;
    const std::weak_ptr<MenuActionTarget> owner = m_target;
    // Runs when the children are asked for, by which time the tree may have been replaced or the
    // chooser may be gone. The owner is checked before `this` is used, and an empty list is
    // returned if either has gone.
    project->childItemProvider = [this, weakItem, owner]() -> std::optional<DestinationMenuItems> {
        const auto sidebarItem = weakItem.lock();
        if (!owner.lock() || !sidebarItem)
            return DestinationMenuItems{};
        return noteMenuItems(*sidebarItem);
    };
    const auto current = m_host.currentDestination();
    // Highlights the project that holds the current destination, whichever of its notes that is.
    project->state = destinationMenusState(current && current->document().identifier() == item->identifier());
    return {project};
}

// Reads document and notes together, closes the store and then builds the items. A project that
// cannot be read gives only the unavailable placeholder; one without notes still gets its entry
// with the new-note button, followed by a different placeholder.
DestinationMenuItems DestinationMenus::noteMenuItems(const SidebarItem &projectItem) {
    const auto unavailable = [] {
        return DestinationMenuItems{MenuItemProvider::placeholderMenuItem(
            localizedText(QStringLiteral("sharingextension.projectUnavailable"), QStringLiteral("This project cannot be opened")), 13)};
    };
    const auto storeManager = m_host.storeManager();
    if (!storeManager)
        return unavailable();
    std::shared_ptr<Store> store;
    std::optional<Document> document;
    QList<Section> sections;
    try {
        store = storeManager->store(projectItem.identifier(), false);
        if (store) {
            document = store->fetchDocument();
            if (document)
                sections = store->fetchSections(&DestinationSources::isShownRecord).values();
        }
    } catch (const std::exception &) {
        // The document may have arrived before fetching the notes failed. Clearing it makes a
        // half-read project count as unavailable instead of as one without notes.
        document.reset();
    }
    // Placed after the handler so that the store is also closed when a fetch threw.
    if (store)
        store->tearDownNow();
    if (!document)
        return unavailable();
    MenuItemProvider::refreshIconsIfNeeded();
    const auto theme = ThemeManager::shared().theme();

    auto projectEntry = MenuItemProvider::menuItem(projectItem, nullptr, std::nullopt, std::any());
    // DestinationCreation::projectForNewNote reads this QString from the first item displayed, so
    // this entry has to stay first in the list and keep this type.
    projectEntry->representedObject = projectItem.identifier();
    projectEntry->image = theme->image(StyleKitImage::ribbon, false, m_sources.projectColor(projectItem), QSizeF(24, 24));
    auto *newNoteButton = new SpringButton();
    newNoteButton->setFixedSize(22, 22);
    newNoteButton->setImage(theme->image(StyleKitImage::plusButton, false, theme->accentColor(), QSizeF(26, 26)));
    newNoteButton->setAlternateImage(theme->image(StyleKitImage::plusButton, false, theme->accentColorOnHover(), QSizeF(26, 26)));
    newNoteButton->setAccessibleName(localizedText(QStringLiteral("accessibility.documentHeaderPlusLabel"), QStringLiteral("New note")));
    newNoteButton->setAccessibleDescription(localizedText(QStringLiteral("accessibility.documentHeaderPlusHint"),
                                                          QStringLiteral("Click for a new note, hold for a template")));
    newNoteButton->setDelayMenuPopup(true);
    const std::weak_ptr<MenuActionTarget> owner = m_target;
    // The button becomes the item's accessory view, so a strong reference to the item here could
    // make the two keep each other alive. If the item or the target is gone, the click does
    // nothing.
    QObject::connect(newNoteButton, &SpringButton::action, newNoteButton, [owner, projectEntry = std::weak_ptr<MenuItem>(projectEntry)] {
        const auto target = owner.lock();
        const auto sender = projectEntry.lock();
        if (target && sender)
            target->performMenuAction(QStringLiteral("createNewNote:"), sender);
    });
    // Copied out of the member so that the popup handler does not depend on `this`.
    const auto showTemplates = m_showTemplates;
    newNoteButton->setPopupHandler([owner, showTemplates, newNoteButton](QMenu *, const SpringButton::MenuEvent &) {
        if (owner.lock() && showTemplates)
            showTemplates(newNoteButton);
    });
    projectEntry->accessoryView = newNoteButton;
    DestinationMenuItems result{projectEntry};

    // The notes in the project's own display order.
    sections = sorted(sections, document->displaySortOrder());
    if (sections.isEmpty()) {
        result.append(MenuItemProvider::placeholderMenuItem(localizedText(QStringLiteral("sidebar.containsNoNotes"), QStringLiteral("No notes")), 13));
        return result;
    }
    const auto current = m_host.currentDestination();
    for (const Section &section : sections) {
        // The Destination pairs the note with the document read above, so the receiver gets both
        // from the item.
        auto note = MenuItemProvider::menuItem(section, std::nullopt, m_target.lock(), QStringLiteral("selectDestination:"),
                                               Destination(*document, section));
        note->state = destinationMenusState(current && current->section().identifier() == section.identifier());
        result.append(note);
    }
    return result;
}

// Without a search text the list is unfiltered and an empty one gets a placeholder. With a text an
// empty list is returned as it is, which lets search leave out the whole recent part.
DestinationMenuItems DestinationMenus::recentlyEditedMenuItems(const std::optional<QString> &matching) {
    const auto sections = DestinationSources::loadRecentlyEditedSections();
    const std::optional<StringMatcher> matcher = matching ? std::optional<StringMatcher>(StringMatcher(*matching)) : std::nullopt;
    const auto current = m_host.currentDestination();
    DestinationMenuItems result;
    for (const Section &section : sections) {
        if (matcher && !matcher->matches(section.title()))
            continue;
        // The project is looked up in the sidebar tree by the identifier of the note's store, so a
        // note without one, or a tree that has not arrived, gives no item.
        const auto storeIdentifier = section.storeIdentifier();
        if (!storeIdentifier || !m_sources.sidebarItems())
            continue;
        std::shared_ptr<SidebarItem> project;
        for (const auto &root : *m_sources.sidebarItems()) {
            const auto found = DestinationSources::descendant(root, *storeIdentifier);
            if (found && found->title()) {
                project = found;
                break;
            }
        }
        // A note whose project is not in the tree, or has no title there, is left out, since the
        // item is labelled with the project's title.
        if (!project)
            continue;
        // Only the Section is at hand here, not its Document, so the item uses another action than
        // the notes in a project's submenu.
        auto note = MenuItemProvider::menuItem(section, project->title(), m_target.lock(), QStringLiteral("selectRecentlyEditedSection:"),
                                               section);
        note->state = destinationMenusState(current && current->section().identifier() == section.identifier());
        result.append(note);
    }
    if (result.isEmpty() && !matching)
        result.append(MenuItemProvider::placeholderMenuItem(
            localizedText(QStringLiteral("menus.noRecentlyEditedNotesPlaceholder"), QStringLiteral("No recently edited notes")), 13));
    return result;
}

void DestinationMenus::searchProjects(PopoverMenuController &menu, const DestinationMenuItems &items) { search(menu, items, false); }

void DestinationMenus::searchNotes(PopoverMenuController &menu, const DestinationMenuItems &items) { search(menu, items, true); }

// Leaves `items` untouched and puts a new list into the menu: the hits with their group headers,
// or a placeholder naming the query, then the recent notes that match.
void DestinationMenus::search(PopoverMenuController &menu, const DestinationMenuItems &items, bool notes) {
    const QString text = menu.searchText();
    const StringMatcher matcher(text);
    DestinationMenuItems result;
    // A header waits here until an item below it matches. For Work, Alpha, Beta, Home, Gamma,
    // where Work and Home are headers and only Alpha and Beta match, the result is Work, Alpha,
    // Beta: Work is added once, through lastHeader, and Home never.
    std::shared_ptr<MenuItem> pendingHeader;
    std::shared_ptr<MenuItem> lastHeader;
    for (const auto &item : items) {
        // A missing image is the only sign of a group header, so a project or note item without
        // one would never be matched against the text.
        if (!item->image) {
            pendingHeader = item;  // a group header: listed only before a hit
            continue;
        }
        if (!matcher.matches(item->title))
            continue;
        if (pendingHeader && pendingHeader != lastHeader) {
            result.append(pendingHeader);
            lastHeader = pendingHeader;
        }
        result.append(item);
    }
    if (result.isEmpty()) {
        const QString key = notes ? QStringLiteral("documentHeader.noNotesForQueryMenuTitle")
                                  : QStringLiteral("documentHeader.noProjectsForQueryMenuTitle");
        const QString english = notes ? QStringLiteral("No notes match “%1”") : QStringLiteral("No projects match “%1”");
        QString label = localizedText(key, english);
        // A localized text may mark the place of the query with %@, while the English one uses %1;
        // both forms are filled in.
        label = label.contains(QLatin1String("%@")) ? label.replace(QLatin1String("%@"), text) : label.arg(text);
        result.append(MenuItemProvider::placeholderMenuItem(label, 13));
    }
    // The text is passed even when empty, so this call never adds the placeholder for missing
    // recent notes.
    DestinationMenuItems recent = recentlyEditedMenuItems(text);
    // In a note search a recent note may already be among the hits; it is dropped from the recent
    // part so that it appears once. A project search has no note hits to compare with.
    if (notes) {
        QStringList listed;
        for (const auto &item : result)
            if (const auto identifier = destinationMenusNoteIdentifier(*item))
                listed.append(*identifier);
        recent.erase(std::remove_if(recent.begin(), recent.end(),
                                    [&listed](const auto &item) {
                                        const auto identifier = destinationMenusNoteIdentifier(*item);
                                        return identifier && listed.contains(*identifier);
                                    }),
                     recent.end());
    }
    // The separator and the Recent heading are added only when notes follow them.
    if (!recent.isEmpty()) {
        result.append(MenuItem::separator(false));
        result.append(MenuItemProvider::placeholderMenuItem(
            localizedText(QStringLiteral("sharingextension.recentButtonTitle"), QStringLiteral("Recent")), 16));
        result.append(recent);
    }
    // The results must be in place before the menu reloads.
    menu.searchResultMenuItems = result;
    menu.reloadMenu();
}

} // namespace ondrix
