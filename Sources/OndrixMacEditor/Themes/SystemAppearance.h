#pragma once
#include "OndrixMacEditorExport.h"
#include <QObject>

class QDBusVariant;

#include "OndrixMacEditor/Themes/MacTheme.h"

namespace ondrix {

/// What the desktop says about its look: light or dark, and its accent.
/// The theme manager listens to the two signals; they may come from any
/// event, the manager moves its work to the main loop.
class ONDRIX_MAC_EDITOR_EXPORT SystemAppearance : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~SystemAppearance() override;

    [[nodiscard]] virtual bool isDarkAppearance() const = 0;
    [[nodiscard]] virtual DesktopAccent accent() const = 0;

signals:
    /// The desktop switched between light and dark.
    void appearanceChanged();
    /// The desktop's accent or control colours changed.
    void colorsChanged();
};

/// The desktop's look as Qt reports it: the colour scheme where the platform
/// gives one, else the desktop portal's colour-scheme setting, else whether
/// the application palette's window colour is dark. The environment variable
/// ONDRIX_APPEARANCE ("light" or "dark") overrides them all. Desktops publish no accent colour to Qt here, so the accent is the
/// application's own.
class ONDRIX_MAC_EDITOR_EXPORT DesktopAppearance : public SystemAppearance {
    Q_OBJECT
public:
    explicit DesktopAppearance(QObject *parent = nullptr);
    ~DesktopAppearance() override;

    [[nodiscard]] bool isDarkAppearance() const override;
    [[nodiscard]] DesktopAccent accent() const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    void portalSettingChanged(const QString &settingNamespace, const QString &key, const QDBusVariant &value);
};

} // namespace ondrix
