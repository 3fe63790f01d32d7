/*
 * Finds out whether the desktop looks light or dark and signals when that may have changed.
 * `isDarkAppearance` asks its sources afresh on each call and stores nothing, so a listener reacts
 * to a signal by calling it again. Signals come from Qt's style hints, from the desktop portal
 * over D-Bus and from events sent to the application object. One switch can arrive by several of
 * these routes, so listeners must tolerate repeats.
 */
#include "OndrixMacEditor/Themes/SystemAppearance.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QEvent>
#include <QGuiApplication>
#include <QPalette>
#include <QStyleHints>

namespace ondrix {

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString appearanceNamespace = QStringLiteral("org.freedesktop.appearance");
const QString colorSchemeKey = QStringLiteral("color-scheme");

/// The desktop portal's colour scheme: 1 prefers dark, 2 prefers light, 0 or
/// no answer says nothing. Portal values arrive wrapped in one or two variants.
std::optional<bool> portalPrefersDark() {
    // Without a session bus there is nobody to ask, and the caller moves on to its next source.
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return std::nullopt;
    QDBusMessage call = QDBusMessage::createMethodCall(portalService, portalPath, settingsInterface, QStringLiteral("Read"));
    call << appearanceNamespace << colorSchemeKey;
    // A desktop without a portal answers at once; a slow one is not waited for.
    const QDBusMessage reply = bus.call(call, QDBus::Block, 300);
    // An error, a timeout after 300 milliseconds and an empty reply all count as no answer.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    QVariant value = reply.arguments().first();
    // Peels wrappers until a plain value is left: a variant holding a variant holding 1 takes two
    // rounds and ends as 1, which gives true.
    while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    bool ok = false;
    const uint scheme = value.toUInt(&ok);
    if (!ok || (scheme != 1 && scheme != 2))
        return std::nullopt;
    return scheme == 1;
}

} // namespace

SystemAppearance::~SystemAppearance() = default;

DesktopAppearance::DesktopAppearance(QObject *parent) : SystemAppearance(parent) {
    // A filter on the application object sees events for every object in the program, hence the
    // check on `watched` in `eventFilter`.
    if (QCoreApplication *application = QCoreApplication::instance())
        application->installEventFilter(this);
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    if (qGuiApp)
        connect(qGuiApp->styleHints(), &QStyleHints::colorSchemeChanged, this, &SystemAppearance::appearanceChanged);
#endif
    // The slot is matched by its text signature at run time, so renaming it or changing its
    // parameters means changing this string as well.
    QDBusConnection::sessionBus().connect(portalService, portalPath, settingsInterface, QStringLiteral("SettingChanged"), this,
                                          SLOT(portalSettingChanged(QString, QString, QDBusVariant)));
}

DesktopAppearance::~DesktopAppearance() = default;

void DesktopAppearance::portalSettingChanged(const QString &settingNamespace, const QString &key, const QDBusVariant &) {
    // The portal announces all its settings through one signal, so others are dropped here. The
    // new value is ignored because listeners ask `isDarkAppearance` again.
    if (settingNamespace == appearanceNamespace && key == colorSchemeKey)
        emit appearanceChanged();
}

bool DesktopAppearance::isDarkAppearance() const {
    // The match is exact and case-sensitive: "Dark" or an unset variable falls through to the
    // desktop's own answer.
    const QByteArray forced = qgetenv("ONDRIX_APPEARANCE");
    if (forced == "dark")
        return true;
    if (forced == "light")
        return false;
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    if (qGuiApp) {
        const Qt::ColorScheme scheme = qGuiApp->styleHints()->colorScheme();
        // Unknown means the platform gave no answer, so it must not be read as light.
        if (scheme != Qt::ColorScheme::Unknown)
            return scheme == Qt::ColorScheme::Dark;
    }
#endif
    if (const std::optional<bool> portal = portalPrefersDark())
        return *portal;
    // A palette needs a GUI application; without one the answer is light.
    if (!qGuiApp)
        return false;
    return QGuiApplication::palette().color(QPalette::Window).lightnessF() < 0.5;
}

DesktopAccent DesktopAppearance::accent() const { return DesktopAccent::standard(); }

bool DesktopAppearance::eventFilter(QObject *watched, QEvent *event) {
    if (watched == QCoreApplication::instance()) {
        switch (event->type()) {
        case QEvent::ApplicationPaletteChange:
            emit appearanceChanged();
            break;
        case QEvent::ThemeChange:
            emit colorsChanged();
            break;
        default:
            break;
        }
    }
    // Passing the event on to the base class leaves it unconsumed, so the application still
    // handles its own palette and theme changes.
    return SystemAppearance::eventFilter(watched, event);
}

} // namespace ondrix
