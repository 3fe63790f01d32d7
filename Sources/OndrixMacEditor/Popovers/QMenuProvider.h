#pragma once
#include "OndrixMacEditorExport.h"
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include "OndrixMacEditor/Popovers/MenuBridge.h"

class QMenu;

namespace ondrix {

class MenuItem;

/// Turns a list of menu items into a `QMenu` whose submenus are filled only
/// when they are about to show, from the items' child providers. Keep the
/// provider alive as long as its menu can open.
class ONDRIX_MAC_EDITOR_EXPORT QMenuProvider : public QObject {
    Q_OBJECT
public:
    QMenuProvider(QList<std::shared_ptr<MenuItem>> menuItems, MenuUpdateHandler delegate, QObject *parent = nullptr);
    ~QMenuProvider() override;

    [[nodiscard]] const QList<std::shared_ptr<MenuItem>> &menuItems() const { return m_menuItems; }
    /// A new menu filled with `menuItems`; its own opening tells nobody.
    [[nodiscard]] QMenu *menu();
    /// Replaces the menu's content with the items (`menuItems` when none):
    /// images wider than 16 points show at 16 × 16; an item with a child
    /// provider gets an empty submenu filled when it opens.
    void populate(QMenu &menu, const std::optional<QList<std::shared_ptr<MenuItem>>> &items = std::nullopt);
    /// Refills a submenu this provider made; others are left alone.
    void menuNeedsUpdate(QMenu &menu);

private:
    QList<std::shared_ptr<MenuItem>> m_menuItems;
    MenuUpdateHandler m_delegate;
    QHash<QString, std::function<std::optional<QList<std::shared_ptr<MenuItem>>>()>> m_childItemProviders;
};

} // namespace ondrix
