#include <QDBusConnection>
#include <QDBusVariant>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include "OndrixMacEditor/Themes/SystemAppearance.h"

using namespace ondrix;

namespace {

/// A desktop portal on the test's own session bus that answers the
/// colour-scheme setting.
class FakePortalSettings : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    uint scheme = 0;

public slots:
    QDBusVariant Read(const QString &settingNamespace, const QString &key) {
        if (settingNamespace == QLatin1String("org.freedesktop.appearance") && key == QLatin1String("color-scheme"))
            return QDBusVariant(QVariant::fromValue(QDBusVariant(scheme)));
        return QDBusVariant(QVariant());
    }
};

class ScopedAppearanceOverride {
public:
    explicit ScopedAppearanceOverride(const char *value) : m_previous(qgetenv("ONDRIX_APPEARANCE")) {
        if (value)
            qputenv("ONDRIX_APPEARANCE", value);
        else
            qunsetenv("ONDRIX_APPEARANCE");
    }
    ~ScopedAppearanceOverride() {
        if (m_previous.isEmpty())
            qunsetenv("ONDRIX_APPEARANCE");
        else
            qputenv("ONDRIX_APPEARANCE", m_previous);
    }

private:
    QByteArray m_previous;
};

} // namespace

TEST(DesktopAppearance, TheEnvironmentOverridesTheDesktop) {
    DesktopAppearance desktop;
    {
        ScopedAppearanceOverride dark("dark");
        EXPECT_TRUE(desktop.isDarkAppearance());
    }
    {
        ScopedAppearanceOverride light("light");
        EXPECT_FALSE(desktop.isDarkAppearance());
    }
}

TEST(DesktopAppearance, FollowsTheDesktopPortalsColourScheme) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        GTEST_SKIP() << "no session bus";
    FakePortalSettings portal;
    ASSERT_TRUE(bus.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), &portal, QDBusConnection::ExportAllSlots));
    if (!bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop"))) {
        bus.unregisterObject(QStringLiteral("/org/freedesktop/portal/desktop"));
        GTEST_SKIP() << "a desktop portal already runs on this bus";
    }
    ScopedAppearanceOverride none(nullptr);
    DesktopAppearance desktop;
    portal.scheme = 1;
    EXPECT_TRUE(desktop.isDarkAppearance());
    portal.scheme = 2;
    EXPECT_FALSE(desktop.isDarkAppearance());
    bus.unregisterService(QStringLiteral("org.freedesktop.portal.Desktop"));
    bus.unregisterObject(QStringLiteral("/org/freedesktop/portal/desktop"));
}

TEST(DesktopAppearance, PaletteChangesAnnounceAnAppearanceChange) {
    DesktopAppearance desktop;
    QSignalSpy changes(&desktop, &SystemAppearance::appearanceChanged);
    QEvent change(QEvent::ApplicationPaletteChange);
    QCoreApplication::sendEvent(QCoreApplication::instance(), &change);
    EXPECT_EQ(changes.count(), 1);
}

#include "DesktopAppearanceTests.moc"
