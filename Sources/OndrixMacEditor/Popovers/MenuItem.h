#pragma once
#include <QFlags>
#include <QFont>
#include <QList>
#include <QPointer>
#include <QString>
#include <any>
#include <functional>
#include <memory>
#include <optional>
#include "StyleKit/Graphics/Image.h"

class QWidget;

namespace ondrix {

class MenuItem;
using MenuItemPtr = std::shared_ptr<MenuItem>;

/// The receiver of a menu item's action: the action is a message name
/// ("createNewProject:"); the receiver answers whether it handled it. A menu
/// level without a target for an item asks its responder chain instead.
class MenuActionTarget {
public:
    virtual ~MenuActionTarget();
    virtual bool performMenuAction(const QString &action, const MenuItemPtr &sender) = 0;
};

/// A styled title: one font (and optionally one colour) over the whole text,
/// which is all the menus ever style (labels in the system font of a size).
struct MenuItemAttributedTitle {
    QString string;
    std::optional<QFont> font;
    friend bool operator==(const MenuItemAttributedTitle &, const MenuItemAttributedTitle &) = default;
};

/// One entry of a platform-neutral menu tree. Items are shared and compared
/// by identity; an item owns its children and knows its parent weakly.
/// Children may come lazily from a provider, asked on the first read.
class MenuItem : public std::enable_shared_from_this<MenuItem> {
    struct Private {};

public:
    enum class StateFlag { normal = 1, highlighted = 2, disabled = 4, selected = 8 };
    Q_DECLARE_FLAGS(State, StateFlag)
    using ChildItemProvider = std::function<std::optional<QList<MenuItemPtr>>()>;

    explicit MenuItem(Private);
    /// An accessory view that no window took over goes with its item.
    ~MenuItem();
    MenuItem(const MenuItem &) = delete;
    MenuItem &operator=(const MenuItem &) = delete;

    /// `init(withTitle:target:action:image:representedObject:)`.
    static MenuItemPtr create(const std::optional<QString> &title = std::nullopt,
                              std::shared_ptr<MenuActionTarget> target = nullptr,
                              const std::optional<QString> &action = std::nullopt, ImagePtr image = nullptr,
                              std::any representedObject = {});
    static MenuItemPtr separator(bool drawingLine);

    QString title;
    /// Use `setAttributedTitle`, which also replaces `title`.
    [[nodiscard]] const std::optional<MenuItemAttributedTitle> &attributedTitle() const { return m_attributedTitle; }
    void setAttributedTitle(const std::optional<MenuItemAttributedTitle> &attributedTitle);
    ImagePtr image;
    ImagePtr highlightedImage;
    std::optional<QString> toolTip;
    qint64 indentationLevel = 0;
    std::shared_ptr<MenuActionTarget> target;
    std::optional<QString> action;
    State state = StateFlag::normal;
    bool isSeparator = false;
    bool drawSeparatorLine = false;
    MenuItemPtr headerItem;
    QPointer<QWidget> accessoryView;
    ChildItemProvider childItemProvider;
    std::any representedObject;

    /// Loads from the provider when nothing is stored (again next time when
    /// it answered none) and makes this item the parent of each child.
    [[nodiscard]] std::optional<QList<MenuItemPtr>> childItems();
    /// Old children lose their parent, new ones get this item.
    void setChildItems(const std::optional<QList<MenuItemPtr>> &childItems);
    /// Without asking the provider.
    [[nodiscard]] bool hasChildItems() const;
    [[nodiscard]] const std::optional<QList<MenuItemPtr>> &storedChildItems() const { return m_childItems; }
    [[nodiscard]] MenuItemPtr parentItem() const { return m_parentItem.lock(); }

    /// The represented object of a sender that is a menu item; none otherwise.
    [[nodiscard]] static std::any representedObjectFor(const MenuItemPtr &sender);

private:
    std::optional<MenuItemAttributedTitle> m_attributedTitle;
    std::optional<QList<MenuItemPtr>> m_childItems;
    std::weak_ptr<MenuItem> m_parentItem;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(MenuItem::State)

} // namespace ondrix
