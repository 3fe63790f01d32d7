/*
 * Runs a stack of menu levels, each owning the child level open over it. Rows come from
 * displayedItems, which prefers search results over the fixed items, and row indexes, including
 * the highlight, refer to that list. Choosing a row either opens a child level or sends its action
 * and closes the stack through the top level. Keys other than Escape are handed down to the
 * deepest level, while heights travel up from it to its parents. Levels have to be owned by a
 * shared_ptr, since several methods call shared_from_this.
 */
#include "OndrixMacEditor/Popovers/PopoverMenuController.h"

#include <QApplication>
#include <QHash>
#include <QPointer>
#include <QTimer>
#include <QUuid>
#include <QWidget>
#include "OrvexFoundation/Core/FatalError.h"

namespace ondrix {

namespace {

// One single-shot timer per name, on the main thread's event loop. The
// popover's search runs there anyway, so the delay needs no other thread.
class PopoverMenuQtSearchTimer final : public PopoverMenuSearchTimer {
public:
    // Timers are kept per name and reused. The application object owns them, and QPointer turns
    // null when it deletes them, so a later call makes a new timer instead of using a dead one.
    void schedule(const QString &name, int milliseconds, std::function<void()> handler) override {
        QPointer<QTimer> &timer = m_timers[name];
        if (!timer) {
            timer = new QTimer(QCoreApplication::instance());
            timer->setSingleShot(true);
        }
        timer->stop();
        // The old handler has to go before the new one is connected, or both would run on the next
        // timeout. Two keystrokes inside the delay thus end in one search.
        QObject::disconnect(timer, &QTimer::timeout, nullptr, nullptr);
        QObject::connect(timer, &QTimer::timeout, timer, std::move(handler));
        timer->start(milliseconds);
    }

private:
    QHash<QString, QPointer<QTimer>> m_timers;
};

constexpr char16_t popoverMenuUpArrow = 0xF700;
constexpr char16_t popoverMenuDownArrow = 0xF701;
constexpr char16_t popoverMenuLeftArrow = 0xF702;
constexpr char16_t popoverMenuRightArrow = 0xF703;

} // namespace

PopoverMenuSearchTimer::~PopoverMenuSearchTimer() = default;

std::shared_ptr<PopoverMenuSearchTimer> PopoverMenuSearchTimer::standard() {
    static const auto timer = std::make_shared<PopoverMenuQtSearchTimer>();
    return timer;
}

PopoverMenuController::PopoverMenuController(Private, std::optional<QList<MenuItemPtr>> menuItems, MenuItemPtr parentMenuItem)
    : m_menuItems(std::move(menuItems)), m_parentMenuItem(std::move(parentMenuItem)),
      m_searchTimerName(QStringLiteral("popovermenu_search_") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()),
      m_searchTimer(PopoverMenuSearchTimer::standard()) {
    beep = [] { QApplication::beep(); };
    postToMainQueue = [](std::function<void()> work) {
        QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(work), Qt::QueuedConnection);
    };
}

PopoverMenuController::~PopoverMenuController() = default;

PopoverMenuController::Pointer PopoverMenuController::create(std::optional<QList<MenuItemPtr>> menuItems, MenuItemPtr parentMenuItem) {
    return std::make_shared<PopoverMenuController>(Private{}, std::move(menuItems), std::move(parentMenuItem));
}

// A header item wins even when its plain title is empty, as in the rows headerMenuItem builds. The
// result is then empty whatever m_title holds, and updateNavigationBar falls back to the parent
// item's title.
QString PopoverMenuController::title() const {
    if (m_parentMenuItem && m_parentMenuItem->headerItem)
        return m_parentMenuItem->headerItem->title;
    return m_title;
}

PopoverMenuController::Pointer PopoverMenuController::deepestController() {
    auto level = shared_from_this();
    while (level->m_submenuController)
        level = level->m_submenuController;
    return level;
}

QList<MenuItemPtr> PopoverMenuController::displayedItems() const {
    // An empty result list still counts as results and shows no rows; only nullopt brings back the
    // level's own items.
    if (searchResultMenuItems)
        return *searchResultMenuItems;
    if (!m_menuItems)
        orvex::fatalError(QStringLiteral("A popover menu level needs its items"));
    return *m_menuItems;
}

void PopoverMenuController::notifyChanged() {
    if (changed)
        changed();
}

void PopoverMenuController::setFocus(PopoverMenuFocus focus) {
    m_focus = focus;
    notifyChanged();
}

bool PopoverMenuController::showsNavigationBar() const {
    return m_parentMenuItem || !m_titleText.isEmpty() || alwaysShowSearchQuery || !m_searchText.isEmpty();
}

std::optional<int> PopoverMenuController::firstSelectedRow() const {
    const auto items = displayedItems();
    for (int row = 0; row < items.size(); ++row)
        if (items.at(row)->state == MenuItem::State(MenuItem::StateFlag::selected))
            return row;
    return std::nullopt;
}

void PopoverMenuController::viewWillAppear() {
    m_isPresented = true;
    // The bar first: the menu's height counts it.
    updateNavigationBar();
    reloadTable(false);
    if (const auto selected = firstSelectedRow(); selected && scrollRowToVisible)
        scrollRowToVisible(*selected);
    if (allowKeyboardNavigation)
        m_focus = PopoverMenuFocus::table;
    notifyChanged();
}

void PopoverMenuController::viewWillDisappear() {
    if (!m_isPresented)
        return;
    m_isPresented = false;
    m_submenuController.reset();
    if (closeHandler)
        closeHandler();
    notifyChanged();
}

void PopoverMenuController::updateNavigationBar() {
    const QString ownTitle = title();
    m_titleText = !ownTitle.isEmpty() ? ownTitle : (m_parentMenuItem ? m_parentMenuItem->title : QString());
    m_searchBoxVisible = alwaysShowSearchQuery || !m_searchText.isEmpty();
    m_navigationBarVisible = showsNavigationBar();
    notifyChanged();
}

void PopoverMenuController::reloadTable(bool animated) {
    m_reloadInProgress = true;
    (void)displayedItems();  // a level without items is a programming error
    m_reloadInProgress = false;
    updateHeight(animated);
    notifyChanged();
}

void PopoverMenuController::reloadMenu() {
    // The old index may lie beyond the new list, and performHighlightedAction relies on it being a
    // valid row.
    setHighlightedRowIndex(std::nullopt);
    reloadTable(false);
    updateNavigationBar();
    if (searchResultMenuItems)
        highlightOnlySelectableItem();
}

double PopoverMenuController::rowHeight(int row) {
    const auto items = displayedItems();
    const auto &item = items.at(row);
    if (item->isSeparator)
        return metrics.separatorRowHeight;
    if (PopoverMenuRowLayout::usesStandardRowHeight(*item))
        return metrics.standardRowHeight;
    const double accessoryWidth = item->accessoryView ? item->accessoryView->width() : 0;
    return PopoverMenuRowLayout(*item, metrics, accessoryWidth).fittingHeight(metrics.preferredWidth - 12);
}

bool PopoverMenuController::hidesSeparatorLine(int row) const {
    const auto items = displayedItems();
    if (!items.at(row)->drawSeparatorLine || row == items.size() - 1)
        return true;
    return items.at(row + 1)->isSeparator;
}

// Writes one height into this level and every ancestor, so each of them reports the size of the
// level on top. The walk ends at the top level, whose weak parent link is empty.
void PopoverMenuController::setHeightOfChain(double height) {
    for (auto level = shared_from_this(); level; level = level->m_parentController.lock()) {
        level->m_height = height;
        level->notifyChanged();
    }
}

void PopoverMenuController::updateHeight(bool) {
    if (m_submenuController) {
        m_submenuController->updateHeight(false);
        m_height = m_submenuController->m_height;
        notifyChanged();
        return;
    }
    const int rows = int(displayedItems().size());
    const int limit = maximumNumberOfVisibleItems.value_or(rows);
    // A list that would hide only one or two rows is shown whole.
    m_shownRows = rows - limit > 2 ? limit : rows;
    double height = m_navigationBarVisible ? navigationBarHeight : 0;
    for (int row = 0; row < m_shownRows; ++row)
        height += rowHeight(row);
    m_scrollingEnabled = m_shownRows < rows;
    setHeightOfChain(height);
}

void PopoverMenuController::showSubmenu(const MenuItemPtr &item, bool animated, std::optional<int> maximumVisible) {
    // Passed down to the level with no child, so a new level is stacked on top and never replaces
    // an open one.
    if (m_submenuController) {
        m_submenuController->showSubmenu(item, animated, maximumVisible);
        return;
    }
    const auto children = item->childItems();
    if (!children || children->isEmpty())
        return;
    // closeHandler, dismissHandler and searchHandler are not handed on. Dismissing is left to the
    // top level, and typing letters in a child starts no search unless submenuWillShowHandler
    // gives it a searchHandler.
    auto child = create(children, item);
    m_submenuController = child;
    // The parent owns the child, so the link back is weak to avoid a cycle. It has to be set
    // before viewWillAppear, whose height calculation climbs through it.
    child->m_parentController = weak_from_this();
    child->metrics = metrics;
    child->backgroundColor = backgroundColor;
    child->maximumNumberOfVisibleItems = maximumVisible ? maximumVisible : maximumNumberOfVisibleItems;
    child->dimDisabledItems = dimDisabledItems;
    child->animateSubmenuTransitions = animateSubmenuTransitions;
    child->allowKeyboardNavigation = allowKeyboardNavigation;
    child->alwaysShowSearchQuery = alwaysShowSearchQuery;
    child->responder = responder;
    child->beep = beep;
    child->postToMainQueue = postToMainQueue;
    child->changed = changed;
    child->scrollRowToVisible = scrollRowToVisible;
    child->m_searchTimer = m_searchTimer;
    child->updateNavigationBar();
    child->submenuWillShowHandler = submenuWillShowHandler;
    if (submenuWillShowHandler)
        submenuWillShowHandler(*child, item);
    child->viewWillAppear();
    m_tableAlpha = 0;
    updateHeight(animated && animateSubmenuTransitions);
    notifyChanged();
}

void PopoverMenuController::hideSubmenu(bool animated) {
    if (!m_submenuController)
        return;
    // Dropped first, so updateHeight measures this level's own rows again. The highlight is not
    // touched, and the user comes back to the row highlighted before.
    m_submenuController.reset();
    m_tableAlpha = 1;
    updateHeight(animated && animateSubmenuTransitions);
    viewWillAppear();
}

void PopoverMenuController::closeMenu() {
    m_submenuController.reset();
    // Closing climbs to the top level, which alone calls dismissHandler. The parent drops its
    // reference to this level on the way, so nothing here may touch members afterwards.
    if (const auto parent = m_parentController.lock()) {
        parent->closeMenu();
        return;
    }
    // dismissHandler may release the last outside reference, and viewWillDisappear still needs the
    // object. If the handler already caused that call, m_isPresented makes the second one do
    // nothing.
    const auto keepAlive = shared_from_this();
    if (dismissHandler)
        dismissHandler();
    viewWillDisappear();
}

void PopoverMenuController::back() {
    if (const auto parent = m_parentController.lock())
        parent->hideSubmenu(true);
}

void PopoverMenuController::cancelOperation() {
    if (const auto parent = m_parentController.lock())
        parent->hideSubmenu(true);
    else
        closeMenu();
}

void PopoverMenuController::chooseItem(const MenuItemPtr &item) {
    if (m_submenuController)
        return;
    const auto keepAlive = shared_from_this();
    // A child list, even an empty one, takes precedence over the action; for an empty list
    // showSubmenu does nothing and the menu stays open.
    if (item->childItems()) {
        showSubmenu(item, true, std::nullopt);
    } else if (item->action) {
        // expired is true both for a target never set and for one already destroyed; either way
        // the action goes to the responder, called directly while the menu is still open.
        if (!item->target.expired()) {
            // After the current event, so the menu is closed when it runs.
            postToMainQueue([target = item->target, action = *item->action, item] {
                if (const auto receiver = target.lock())
                    receiver->performMenuAction(action, item);
            });
        } else if (responder) {
            responder->performMenuAction(*item->action, item);
        }
        closeMenu();
    }
}

void PopoverMenuController::chooseRow(int row) {
    const auto items = displayedItems();
    if (m_reloadInProgress || row < 0 || row >= items.size())
        return;
    chooseItem(items.at(row));
}

void PopoverMenuController::setHighlightedRowIndex(std::optional<int> row) {
    m_highlightedRowIndex = row;
    notifyChanged();
}

bool PopoverMenuController::canHighlightRow(int row) const {
    const auto items = displayedItems();
    if (row < 0 || row >= items.size())
        return false;
    const auto &item = items.at(row);
    if (item->isSeparator)
        return false;
    // A child provider counts by its presence alone and is not run here, so a row can be
    // highlightable and still open no submenu.
    return item->action || item->childItemProvider || (item->storedChildItems() && !item->storedChildItems()->isEmpty());
}

void PopoverMenuController::highlightRow(int row) {
    if (row >= 0 && row < displayedItems().size())
        setHighlightedRowIndex(row);
}

void PopoverMenuController::unhighlightRow(int row) {
    // Entering a new row may be reported before leaving the old one: leaving row 2 must not clear
    // a highlight already on row 3.
    if (m_highlightedRowIndex == row)
        setHighlightedRowIndex(std::nullopt);
}

void PopoverMenuController::highlightAndReveal(int row) {
    setHighlightedRowIndex(row);
    if (scrollRowToVisible)
        scrollRowToVisible(row);
}

void PopoverMenuController::highlightPrevious() {
    // With nothing highlighted the search starts past the end, so Up lands on the last selectable
    // row; highlightNext likewise starts from -1 and lands on the first. Neither wraps: when no
    // row is found the highlight stays.
    const int start = m_highlightedRowIndex.value_or(int(displayedItems().size()));
    for (int row = start - 1; row >= 0; --row)
        if (canHighlightRow(row)) {
            highlightAndReveal(row);
            return;
        }
}

void PopoverMenuController::highlightNext() {
    const int count = int(displayedItems().size());
    for (int row = m_highlightedRowIndex.value_or(-1) + 1; row < count; ++row)
        if (canHighlightRow(row)) {
            highlightAndReveal(row);
            return;
        }
}

// Returns false and leaves the highlight as it was when no row or more than one can be
// highlighted.
bool PopoverMenuController::highlightOnlySelectableItem() {
    std::optional<int> only;
    const int count = int(displayedItems().size());
    for (int row = 0; row < count; ++row)
        if (canHighlightRow(row)) {
            if (only)
                return false;
            only = row;
        }
    if (!only)
        return false;
    highlightAndReveal(*only);
    return true;
}

void PopoverMenuController::performHighlightedAction() {
    if (!m_highlightedRowIndex) {
        if (beep)
            beep();
        return;
    }
    chooseItem(displayedItems().at(*m_highlightedRowIndex));
}

bool PopoverMenuController::handleKeyDown(const PopoverMenuKey &key) {
    if (!allowKeyboardNavigation)
        return false;
    if (key.characters.isEmpty())
        return false;
    if (key.isEscape)
        return true;
    if (m_submenuController)
        return m_submenuController->handleKeyDown(key);
    // Closing or going back makes the parent drop this level, and the code below still reads
    // members after that.
    const auto keepAlive = shared_from_this();
    const char32_t character = key.characters.toUcs4().value(0);
    switch (character) {
    case 3:
    case 9:
    case 13:
    case 32:
        performHighlightedAction();
        if (m_submenuController)
            m_submenuController->highlightNext();
        return false;
    // Deletion keys are consumed here; in the default branch they would start a search for a
    // control character.
    case 8:
    case 0x7F:
        return false;
    case popoverMenuUpArrow:
    case popoverMenuDownArrow: {
        if (!m_highlightedRowIndex)
            setHighlightedRowIndex(firstSelectedRow());
        const auto before = m_highlightedRowIndex;
        if (character == popoverMenuUpArrow) {
            highlightPrevious();
            // An unchanged highlight means no selectable row lies above, so Up moves on into the
            // search field.
            if (m_highlightedRowIndex == before && m_searchBoxVisible)
                setFocus(PopoverMenuFocus::searchField);
        } else {
            highlightNext();
        }
        return false;
    }
    case popoverMenuLeftArrow:
        if (const auto parent = m_parentController.lock())
            parent->hideSubmenu(true);
        return false;
    case popoverMenuRightArrow:
        if (m_highlightedRowIndex && displayedItems().at(*m_highlightedRowIndex)->childItems()) {
            performHighlightedAction();
            if (m_submenuController)
                m_submenuController->highlightNext();
        }
        return false;
    default:
        break;
    }
    if (!searchHandler)
        return true;
    // The first key typed into the list starts a search with it.
    m_searchText = key.characters;
    setFocus(PopoverMenuFocus::searchField);
    performSearch();
    return false;
}

bool PopoverMenuController::doCommandBy(const QString &command) {
    if (command == QLatin1String("insertNewline:")) {
        setFocus(PopoverMenuFocus::table);
        // With several matches Return just moves the highlight into the list; with exactly one,
        // that row is highlighted and performed at once.
        highlightNext();
        if (highlightOnlySelectableItem())
            performHighlightedAction();
        return true;
    }
    if (command == QLatin1String("moveUp:")) {
        setFocus(PopoverMenuFocus::table);
        highlightPrevious();
        return true;
    }
    if (command == QLatin1String("moveDown:")) {
        setFocus(PopoverMenuFocus::table);
        highlightNext();
        return true;
    }
    return false;
}

void PopoverMenuController::setSearchText(const QString &text) {
    m_searchText = text;
    searchTextDidChange();
}

void PopoverMenuController::cancelSearch() {
    m_searchText.clear();
    performSearch();
}

int PopoverMenuController::searchDelay(const QString &text) {
    if (text.isEmpty())
        return 0;
    // A short text waits longer: "ab" gives 200, "abc" gives 100.
    return text.size() < 3 ? 200 : 100;
}

void PopoverMenuController::searchTextDidChange() {
    // The weak pointer lets a level go away with a search pending. The handler reads the text when
    // it fires, not the text at scheduling time.
    std::weak_ptr<PopoverMenuController> weakSelf = weak_from_this();
    m_searchTimer->schedule(m_searchTimerName, searchDelay(m_searchText), [weakSelf] {
        if (const auto self = weakSelf.lock())
            self->performSearch();
    });
}

void PopoverMenuController::performSearch() {
    updateNavigationBar();
    if (!m_searchText.isEmpty()) {
        // The rows are not reloaded here: the handler has to set searchResultMenuItems and call
        // reloadMenu for its results to show.
        if (searchHandler)
            searchHandler(*this);
        return;
    }
    searchResultMenuItems = std::nullopt;
    reloadMenu();
    reloadTable(false);
    setFocus(PopoverMenuFocus::table);
}

} // namespace ondrix
