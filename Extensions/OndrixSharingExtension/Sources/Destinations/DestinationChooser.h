#pragma once
#include "OndrixShareKitExport.h"
#include <QString>
#include <memory>
#include <optional>
#include "OndrixMacEditor/Popovers/MenuItem.h"
#include "Sources/Destinations/DestinationCreation.h"
#include "Sources/Destinations/DestinationMenus.h"
#include "Sources/Destinations/DestinationSources.h"

namespace ondrix {

class Destination;
class DestinationHost;
class PopoverMenuController;

/// The destination chooser behind the share window's header: a searchable
/// popover menu of projects, their notes and the recent notes, which turns a
/// choice into the current destination. It receives the actions of every
/// item it builds ("selectDestination:", "showRecentNotes:", …).
class ONDRIX_SHARE_KIT_EXPORT DestinationChooser : public MenuActionTarget, public std::enable_shared_from_this<DestinationChooser> {
    struct Private {};

public:
    DestinationChooser(Private, DestinationHost &host);
    ~DestinationChooser() override;
    static std::shared_ptr<DestinationChooser> create(DestinationHost &host);

    [[nodiscard]] DestinationSources &sources() { return m_sources; }
    [[nodiscard]] DestinationMenus &menus() { return *m_menus; }
    [[nodiscard]] DestinationCreation &creation() { return *m_creation; }
    /// The open popover menu's top level, none while closed.
    [[nodiscard]] std::shared_ptr<PopoverMenuController> presentedMenuController() const { return m_presented.lock(); }

    /// Opens the chooser, or closes it when it is open. Before the sidebar
    /// tree has arrived the request waits for it instead of blocking.
    void showDestinationMenu();
    /// The recent-notes button of a level, unless the level is the recent notes.
    void addRecentButton(PopoverMenuController &level, const MenuItemPtr &item);

    void selectDestination(const MenuItemPtr &sender);
    void showRecentNotes();
    void hideRecentNotes();
    void selectRecentlyEditedSection(const MenuItemPtr &sender);
    /// Makes the destination current and puts the caret where typing goes on.
    void select(const Destination &destination);
    /// The popover went away (a choice, Escape or a click elsewhere).
    void menuDidClose();

    bool performMenuAction(const QString &action, const MenuItemPtr &sender) override;

private:
    void openDestinationMenu();

    DestinationHost &m_host;
    DestinationSources m_sources;
    std::unique_ptr<DestinationMenus> m_menus;
    std::unique_ptr<DestinationCreation> m_creation;
    /// Held weakly: the presenter owns the open menu, and the menu's items
    /// hold this chooser as their target, so a strong reference here would
    /// keep both alive after the request ends.
    std::weak_ptr<PopoverMenuController> m_presented;
    bool m_openingQueued = false;
};

} // namespace ondrix
