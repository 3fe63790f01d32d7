#include "OndrixMacEditor/Popovers/MenuItem.h"

#include <QAction>
#include <QHash>
#include <QStringList>
#include <QVariantMap>
#include <QWidget>
#include "OndrixMacEditor/Popovers/QActionMenuItem.h"
#include "OrvexFoundation/Core/RawRepresentable.h"

namespace ondrix {

MenuActionTarget::~MenuActionTarget() = default;

MenuItem::MenuItem(Private) {}

MenuItem::~MenuItem() {
    if (accessoryView && !accessoryView->parent())
        accessoryView->deleteLater();
}

MenuItemPtr MenuItem::create(const std::optional<QString> &title, std::shared_ptr<MenuActionTarget> target,
                             const std::optional<QString> &action, ImagePtr image, std::any representedObject) {
    auto item = std::make_shared<MenuItem>(Private{});
    item->title = title.value_or(QString());
    item->target = std::move(target);
    item->action = action;
    item->image = std::move(image);
    item->representedObject = std::move(representedObject);
    return item;
}

MenuItemPtr MenuItem::separator(bool drawingLine) {
    auto item = create();
    item->isSeparator = true;
    item->drawSeparatorLine = drawingLine;
    return item;
}

void MenuItem::setAttributedTitle(const std::optional<MenuItemAttributedTitle> &attributedTitle) {
    m_attributedTitle = attributedTitle;
    if (attributedTitle)
        title = attributedTitle->string;
}

std::optional<QList<MenuItemPtr>> MenuItem::childItems() {
    if (!m_childItems && childItemProvider) {
        m_childItems = childItemProvider();
        if (m_childItems) {
            const auto self = shared_from_this();
            for (const auto &child : *m_childItems)
                child->m_parentItem = self;
        }
    }
    return m_childItems;
}

void MenuItem::setChildItems(const std::optional<QList<MenuItemPtr>> &childItems) {
    if (m_childItems)
        for (const auto &child : *m_childItems)
            child->m_parentItem.reset();
    m_childItems = childItems;
    if (m_childItems) {
        const auto self = shared_from_this();
        for (const auto &child : *m_childItems)
            child->m_parentItem = self;
    }
}

bool MenuItem::hasChildItems() const {
    if (m_childItems)
        return !m_childItems->isEmpty();
    return bool(childItemProvider);
}

std::any MenuItem::representedObjectFor(const MenuItemPtr &sender) {
    return sender ? sender->representedObject : std::any();
}

} // namespace ondrix

namespace ondrix {

PlatformMenuItem::~PlatformMenuItem() = default;

MenuItemPtr MenuItem::copying(const MenuItem &other) {
    auto item = std::make_shared<MenuItem>(Private{});
    item->title = other.title;
    item->m_attributedTitle = other.m_attributedTitle;
    item->image = other.image;
    item->highlightedImage = other.highlightedImage;
    item->toolTip = other.toolTip;
    item->indentationLevel = other.indentationLevel;
    item->target = other.target;
    item->action = other.action;
    item->state = other.state;
    item->isSeparator = other.isSeparator;
    item->drawSeparatorLine = other.drawSeparatorLine;
    item->headerItem = other.headerItem;
    item->accessoryView = other.accessoryView;
    item->m_childItems = other.m_childItems;
    item->childItemProvider = other.childItemProvider;
    item->m_parentItem = other.m_parentItem;
    item->representedObject = other.representedObject;
    return item;
}

namespace {

/// The platform item a sender stands for, made on the spot for a `QAction`.
std::optional<std::any> platformRepresentedObject(const std::any &sender) {
    if (const auto *item = std::any_cast<PlatformMenuItem *>(&sender))
        return *item ? (*item)->representedObject() : std::any();
    if (const auto *item = std::any_cast<const PlatformMenuItem *>(&sender))
        return *item ? (*item)->representedObject() : std::any();
    if (const auto *action = std::any_cast<QAction *>(&sender))
        return QActionMenuItem(*action).representedObject();
    return std::nullopt;
}

std::optional<MenuItem::State> platformState(const PlatformMenuItem &item) {
    using Flag = MenuItem::StateFlag;
    if (!item.isEnabled())
        return item.isOn() ? MenuItem::State(Flag::disabled) | Flag::selected : MenuItem::State(Flag::disabled);
    if (item.isOn())
        return MenuItem::State(Flag::selected);
    return item.isHighlighted() ? MenuItem::State(Flag::highlighted) : MenuItem::State(Flag::normal);
}

} // namespace

std::any MenuItem::representedObjectFor(const std::any &sender, const std::optional<RepresentedObjectKey> &key) {
    std::any candidate;
    if (const auto *item = std::any_cast<MenuItemPtr>(&sender)) {
        if (*item)
            candidate = (*item)->representedObject;
    } else if (auto platform = platformRepresentedObject(sender)) {
        candidate = std::move(*platform);
    } else {
        return {};
    }
    if (!key)
        return candidate;
    const QString name = rawValue(*key);
    if (const auto *map = std::any_cast<QVariantMap>(&candidate)) {
        const auto found = map->constFind(name);
        return found == map->constEnd() ? std::any() : std::any(*found);
    }
    if (const auto *variant = std::any_cast<QVariant>(&candidate); variant && variant->typeId() == QMetaType::QVariantMap) {
        const QVariantMap map = variant->toMap();
        const auto found = map.constFind(name);
        return found == map.constEnd() ? std::any() : std::any(*found);
    }
    if (const auto *hash = std::any_cast<QHash<QString, std::any>>(&candidate)) {
        const auto found = hash->constFind(name);
        return found == hash->constEnd() ? std::any() : *found;
    }
    return {};
}

MenuItem::State MenuItem::stateFor(const std::any &sender) {
    if (const auto *item = std::any_cast<MenuItemPtr>(&sender))
        return *item ? (*item)->state : State(StateFlag::normal);
    if (const auto *item = std::any_cast<PlatformMenuItem *>(&sender); item && *item)
        return platformState(**item).value_or(StateFlag::normal);
    if (const auto *item = std::any_cast<const PlatformMenuItem *>(&sender); item && *item)
        return platformState(**item).value_or(StateFlag::normal);
    if (const auto *action = std::any_cast<QAction *>(&sender); action && *action)
        return platformState(QActionMenuItem(*action)).value_or(StateFlag::normal);
    return StateFlag::normal;
}

namespace {

QString listNotation(const QStringList &descriptions) { return u'[' + descriptions.join(QStringLiteral(", ")) + u']'; }

} // namespace

QString MenuItem::description() {
    QString text = QString(qsizetype(std::max<qint64>(0, indentationLevel)), u' ') + title;
    if (const auto children = childItems()) {
        QStringList descriptions;
        for (const auto &child : *children)
            descriptions.append(child->description());
        text += QStringLiteral("\n ") + listNotation(descriptions);
    }
    return text;
}

size_t qHash(const MenuItem &item, size_t seed) { return qHash(item.title, seed); }

QString rawValue(MenuItem::RepresentedObjectKey key) {
    using Key = MenuItem::RepresentedObjectKey;
    switch (key) {
    case Key::documentTitle: return QStringLiteral("documentTitle");
    case Key::documentIdentifier: return QStringLiteral("documentIdentifier");
    case Key::sectionTitle: return QStringLiteral("sectionTitle");
    case Key::sectionIdentifier: return QStringLiteral("sectionIdentifier");
    case Key::templateName: return QStringLiteral("templateName");
    case Key::templateIdentifier: return QStringLiteral("templateIdentifier");
    }
    return {};
}

std::optional<MenuItem::RepresentedObjectKey> fromRawValue(std::type_identity<MenuItem::RepresentedObjectKey>,
                                                           const QString &rawValue) {
    using Key = MenuItem::RepresentedObjectKey;
    return orvex::caseWithRawValue(rawValue, {Key::documentTitle, Key::documentIdentifier, Key::sectionTitle,
                                              Key::sectionIdentifier, Key::templateName, Key::templateIdentifier});
}

QString Menu::description() const {
    // Each word's first letter upper case and the rest lower case; a word
    // begins after anything that is neither a letter nor a digit.
    QString capitalised = title;
    bool wordStart = true;
    for (QChar &c : capitalised) {
        if (c.isLetterOrNumber()) {
            c = wordStart ? c.toUpper() : c.toLower();
            wordStart = false;
        } else {
            wordStart = true;
        }
    }
    QStringList descriptions;
    for (const auto &item : items)
        descriptions.append(item->description());
    return capitalised + QStringLiteral("\n ") + listNotation(descriptions);
}

size_t qHash(const Menu &menu, size_t seed) { return qHash(menu.title, seed); }

} // namespace ondrix
