#include "OndrixMacEditor/Themes/SystemAppearance.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPalette>
#include <QStyleHints>

namespace ondrix {

SystemAppearance::~SystemAppearance() = default;

DesktopAppearance::DesktopAppearance(QObject *parent) : SystemAppearance(parent) {
    if (QCoreApplication *application = QCoreApplication::instance())
        application->installEventFilter(this);
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    if (qGuiApp)
        connect(qGuiApp->styleHints(), &QStyleHints::colorSchemeChanged, this, &SystemAppearance::appearanceChanged);
#endif
}

DesktopAppearance::~DesktopAppearance() = default;

bool DesktopAppearance::isDarkAppearance() const {
    const QByteArray forced = qgetenv("ONDRIX_APPEARANCE");
    if (forced == "dark")
        return true;
    if (forced == "light")
        return false;
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    if (qGuiApp) {
        const Qt::ColorScheme scheme = qGuiApp->styleHints()->colorScheme();
        if (scheme != Qt::ColorScheme::Unknown)
            return scheme == Qt::ColorScheme::Dark;
    }
#endif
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
    return SystemAppearance::eventFilter(watched, event);
}

} // namespace ondrix
