#pragma once
#include "OndrixMacEditorExport.h"
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include "OndrixMacEditor/Popovers/MenuItem.h"
#include "OndrixMacEditor/Popovers/PopoverMenuRowLayout.h"
#include "OrvexFoundation/Core/Color.h"

namespace ondrix {

class PopoverMenuSearchTimer;

/// A key as the menu reads it: the characters of the event (arrow keys as
/// U+F700 to U+F703, Return as "\r") and whether it was Escape.
struct ONDRIX_MAC_EDITOR_EXPORT PopoverMenuKey {
    QString characters;
    bool isEscape = false;
};

/// A button an owner puts into a level's navigation bar.
struct ONDRIX_MAC_EDITOR_EXPORT PopoverMenuNavigationButton {
    QString title;
    ImagePtr image;
    QString accessibilityLabel;
    QString accessibilityHelp;
    std::function<void()> action;
};

/// Which part of the popover has the keyboard.
enum class PopoverMenuFocus { none, table, searchField };

/// One level of a popover menu: a menu-like table of `MenuItem`s with a
/// navigation bar (back button, title, search box), keyboard and pointer
/// highlighting, type-to-search and child levels stacked over it. This is
/// the model without widgets: `PopoverMenuView` shows the deepest level of a
/// stack and feeds its events back here. Everything runs on the main thread.
class ONDRIX_MAC_EDITOR_EXPORT PopoverMenuController : public std::enable_shared_from_this<PopoverMenuController> {
    struct Private {};

public:
    using Pointer = std::shared_ptr<PopoverMenuController>;
    static constexpr double navigationBarHeight = 62;

    PopoverMenuController(Private, std::optional<QList<MenuItemPtr>> menuItems, MenuItemPtr parentMenuItem);
    ~PopoverMenuController();
    /// `init(menuItems:parentMenuItem:)`.
    static Pointer create(std::optional<QList<MenuItemPtr>> menuItems, MenuItemPtr parentMenuItem);

    // Configuration, before presenting.
    /// The parent item's header item title when it has one, else the title set.
    [[nodiscard]] QString title() const;
    void setTitle(const QString &title) { m_title = title; }
    PopoverMenuMetrics metrics;
    std::optional<orvex::Color> backgroundColor;
    std::optional<int> maximumNumberOfVisibleItems = 10;
    bool dimDisabledItems = true;
    bool animateSubmenuTransitions = true;
    bool allowKeyboardNavigation = true;
    bool alwaysShowSearchQuery = false;
    std::optional<QList<MenuItemPtr>> searchResultMenuItems;
    std::function<void(PopoverMenuController &)> searchHandler;
    std::function<void()> closeHandler;
    std::function<void(PopoverMenuController &, const MenuItemPtr &)> submenuWillShowHandler;
    /// Where actions of items without a target go (the presenter's chain).
    std::shared_ptr<MenuActionTarget> responder;
    /// Replaces what the back button shows and does (the top level has no
    /// back of its own, so an owner may use the button for something else).
    std::optional<PopoverMenuNavigationButton> backButtonReplacement;
    /// A further button at the right end of the navigation bar.
    std::optional<PopoverMenuNavigationButton> accessoryButton;
    /// How the presenter takes the popover away; called by the top level.
    std::function<void()> dismissHandler;

    // Hooks of the platform around the model; defaults use the application.
    std::function<void()> beep;
    std::function<void(std::function<void()>)> postToMainQueue;
    /// Told whenever what the level shows changed.
    std::function<void()> changed;
    std::function<void(int row)> scrollRowToVisible;

    [[nodiscard]] const std::optional<QList<MenuItemPtr>> &menuItems() const { return m_menuItems; }
    [[nodiscard]] MenuItemPtr parentMenuItem() const { return m_parentMenuItem; }
    [[nodiscard]] Pointer submenuController() const { return m_submenuController; }
    [[nodiscard]] Pointer parentController() const { return m_parentController.lock(); }
    /// The deepest open level, this one when none is open.
    [[nodiscard]] Pointer deepestController();
    /// Search results when present, else the items.
    [[nodiscard]] QList<MenuItemPtr> displayedItems() const;

    // What the level shows.
    [[nodiscard]] double height() const { return m_height; }
    [[nodiscard]] int shownRowCount() const { return m_shownRows; }
    [[nodiscard]] bool isScrollingEnabled() const { return m_scrollingEnabled; }
    [[nodiscard]] bool showsNavigationBar() const;
    [[nodiscard]] bool isNavigationBarVisible() const { return m_navigationBarVisible; }
    [[nodiscard]] bool isSearchBoxVisible() const { return m_searchBoxVisible; }
    [[nodiscard]] QString titleText() const { return m_titleText; }
    [[nodiscard]] double tableAlpha() const { return m_tableAlpha; }
    [[nodiscard]] double rowHeight(int row);
    [[nodiscard]] bool hidesSeparatorLine(int row) const;
    [[nodiscard]] QString searchText() const { return m_searchText; }
    /// The search field's text as the user edits it; runs the debounced search.
    void setSearchText(const QString &text);
    /// The search field's own cancel: empties it and restores the list at once.
    void cancelSearch();
    [[nodiscard]] PopoverMenuFocus focus() const { return m_focus; }
    void setFocus(PopoverMenuFocus focus);
    [[nodiscard]] bool isPresented() const { return m_isPresented; }

    // Lifecycle.
    void viewWillAppear();
    void viewWillDisappear();
    void updateNavigationBar();
    void reloadTable(bool animated);
    void reloadMenu();
    void updateHeight(bool animated);

    // Navigation.
    void showSubmenu(const MenuItemPtr &item, bool animated, std::optional<int> maximumNumberOfVisibleItems);
    void hideSubmenu(bool animated);
    void closeMenu();
    void back();
    void cancelOperation();
    void chooseItem(const MenuItemPtr &item);
    /// A click or pick on a row of the displayed items.
    void chooseRow(int row);

    // Highlight and keys.
    [[nodiscard]] std::optional<int> highlightedRowIndex() const { return m_highlightedRowIndex; }
    void setHighlightedRowIndex(std::optional<int> row);
    [[nodiscard]] bool canHighlightRow(int row) const;
    /// The pointer entered or left a row.
    void highlightRow(int row);
    void unhighlightRow(int row);
    void highlightPrevious();
    void highlightNext();
    bool highlightOnlySelectableItem();
    void performHighlightedAction();
    /// Whether the table should go on with its standard handling of the key.
    bool handleKeyDown(const PopoverMenuKey &key);
    /// An editing command of the search field ("insertNewline:", "moveUp:",
    /// "moveDown:"); whether it was handled.
    bool doCommandBy(const QString &command);
    void searchTextDidChange();
    void performSearch();

    /// The delay before a search of `text` runs, in milliseconds.
    [[nodiscard]] static int searchDelay(const QString &text);
    /// Replaces the search timer (tests use one they fire by hand).
    void setSearchTimer(std::shared_ptr<PopoverMenuSearchTimer> timer) { m_searchTimer = std::move(timer); }
    [[nodiscard]] QString searchTimerName() const { return m_searchTimerName; }

private:
    void notifyChanged();
    /// Highlights the row and scrolls it into view.
    void highlightAndReveal(int row);
    [[nodiscard]] std::optional<int> firstSelectedRow() const;
    void setHeightOfChain(double height);

    std::optional<QList<MenuItemPtr>> m_menuItems;
    MenuItemPtr m_parentMenuItem;
    Pointer m_submenuController;
    std::weak_ptr<PopoverMenuController> m_parentController;
    QString m_title;
    bool m_reloadInProgress = false;
    std::optional<int> m_highlightedRowIndex;
    QString m_searchText;
    QString m_searchTimerName;
    std::shared_ptr<PopoverMenuSearchTimer> m_searchTimer;
    PopoverMenuFocus m_focus = PopoverMenuFocus::none;
    double m_height = 0;
    int m_shownRows = 0;
    bool m_scrollingEnabled = false;
    bool m_navigationBarVisible = false;
    bool m_searchBoxVisible = false;
    QString m_titleText;
    double m_tableAlpha = 1;
    bool m_isPresented = false;
};

/// The named, restartable delay behind the search field.
class ONDRIX_MAC_EDITOR_EXPORT PopoverMenuSearchTimer {
public:
    virtual ~PopoverMenuSearchTimer();
    /// Cancels a pending run of that name and schedules `handler` after the delay.
    virtual void schedule(const QString &name, int milliseconds, std::function<void()> handler) = 0;
    /// One timer on the main thread's event loop.
    static std::shared_ptr<PopoverMenuSearchTimer> standard();
};

} // namespace ondrix
