#pragma once
#include "OndrixMacEditorExport.h"
#include <QFlags>
#include <QFont>
#include <QList>
#include <QPointer>
#include <QString>
#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include "StyleKit/Graphics/Image.h"

class QWidget;

namespace ondrix {

class MenuItem;
using MenuItemPtr = std::shared_ptr<MenuItem>;

/// The receiver of a menu item's action: the action is a message name
/// ("createNewProject:"); the receiver answers whether it handled it. A menu
/// level without a target for an item asks its responder chain instead.
class ONDRIX_MAC_EDITOR_EXPORT MenuActionTarget {
public:
    virtual ~MenuActionTarget();
    virtual bool performMenuAction(const QString &action, const MenuItemPtr &sender) = 0;
};

/// A styled title: one font (and optionally one colour) over the whole text,
/// which is all the menus ever style (labels in the system font of a size).
struct ONDRIX_MAC_EDITOR_EXPORT MenuItemAttributedTitle {
    QString string;
    std::optional<QFont> font;
    friend bool operator==(const MenuItemAttributedTitle &, const MenuItemAttributedTitle &) = default;
};

/// One entry of a platform-neutral menu tree. Items are shared and compared
/// by identity; an item owns its children and knows its parent weakly.
/// Children may come lazily from a provider, asked on the first read.
class ONDRIX_MAC_EDITOR_EXPORT MenuItem : public std::enable_shared_from_this<MenuItem> {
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
    /// `init(copying:)`: a shallow copy read straight from storage. It shares
    /// the other item's images, target, header, view, provider and child list
    /// (whose children keep the other item as parent) and has its parent; the
    /// provider is not asked and the title is not re-derived.
    static MenuItemPtr copying(const MenuItem &other);

    QString title;
    /// Use `setAttributedTitle`, which also replaces `title`.
    [[nodiscard]] const std::optional<MenuItemAttributedTitle> &attributedTitle() const { return m_attributedTitle; }
    void setAttributedTitle(const std::optional<MenuItemAttributedTitle> &attributedTitle);
    ImagePtr image;
    ImagePtr highlightedImage;
    std::optional<QString> toolTip;
    qint64 indentationLevel = 0;
    /// Held weakly: the target is usually the controller that owns the menu
    /// holding this item, and a strong hold would keep both alive for ever.
    /// A target that is gone counts as none.
    std::weak_ptr<MenuActionTarget> target;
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

    /// The names of the entries of a dictionary represented object.
    enum class RepresentedObjectKey {
        documentTitle, documentIdentifier, sectionTitle, sectionIdentifier, templateName, templateIdentifier,
    };

    /// `representedObject(for:key:)`: the represented object of a sender that
    /// is a `MenuItemPtr`, a `PlatformMenuItem` (pointer) or a `QAction *`;
    /// with a key, the entry of that name when the object is a dictionary
    /// (`QVariantMap`, whose entries come back as `QVariant`, or
    /// `QHash<QString, std::any>`). None for any other sender.
    [[nodiscard]] static std::any representedObjectFor(const std::any &sender,
                                                       const std::optional<RepresentedObjectKey> &key);
    /// `state(for:)`: a model item's state, a platform item's state made from
    /// its enabled, on and highlighted marks, else `normal`.
    [[nodiscard]] static State stateFor(const std::any &sender);

    /// Indentation spaces and the title, then the children in list notation
    /// when there is a child list. Reads the children as `childItems()` does,
    /// so it may ask the provider: for tests and logs.
    [[nodiscard]] QString description();

    /// Items are equal only when they are the same object.
    friend bool operator==(const MenuItem &a, const MenuItem &b) { return &a == &b; }

private:
    std::optional<MenuItemAttributedTitle> m_attributedTitle;
    std::optional<QList<MenuItemPtr>> m_childItems;
    std::weak_ptr<MenuItem> m_parentItem;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(MenuItem::State)

/// The title alone: equal items hash alike, and so do distinct ones of one title.
ONDRIX_MAC_EDITOR_EXPORT size_t qHash(const MenuItem &item, size_t seed = 0);

[[nodiscard]] ONDRIX_MAC_EDITOR_EXPORT QString rawValue(MenuItem::RepresentedObjectKey key);
/// Exactly the raw values, letter case included.
[[nodiscard]] ONDRIX_MAC_EDITOR_EXPORT std::optional<MenuItem::RepresentedObjectKey> fromRawValue(std::type_identity<MenuItem::RepresentedObjectKey>,
                                                                         const QString &rawValue);

/// What a model reads from a platform menu item that reports an action.
class ONDRIX_MAC_EDITOR_EXPORT PlatformMenuItem {
public:
    virtual ~PlatformMenuItem();
    [[nodiscard]] virtual bool isEnabled() const = 0;
    /// The on state (a check mark); mixed counts as not on.
    [[nodiscard]] virtual bool isOn() const = 0;
    [[nodiscard]] virtual bool isHighlighted() const = 0;
    [[nodiscard]] virtual std::any representedObject() const = 0;
};

/// A menu: a title and its items. Compared by identity, hashed by title.
class ONDRIX_MAC_EDITOR_EXPORT Menu {
public:
    /// `init(withTitle:items:)`.
    explicit Menu(const std::optional<QString> &title = std::nullopt,
                  const std::optional<QList<MenuItemPtr>> &items = std::nullopt)
        : title(title.value_or(QString())), items(items.value_or(QList<MenuItemPtr>())) {}

    QString title;
    QList<MenuItemPtr> items;

    /// The title with each word capitalised, then the items in list notation.
    [[nodiscard]] QString description() const;

    friend bool operator==(const Menu &a, const Menu &b) { return &a == &b; }
};

ONDRIX_MAC_EDITOR_EXPORT size_t qHash(const Menu &menu, size_t seed = 0);

} // namespace ondrix
