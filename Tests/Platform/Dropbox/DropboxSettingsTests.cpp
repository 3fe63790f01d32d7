/*
 * Checks which host addresses the settings accept, and how hosts, app key and long-poll time-out
 * are read from user defaults. The first test gives addresses straight to the check. The second
 * reads an empty scratch store for the defaults, then stores values and reads them back. The two
 * meet in the content host, where a stored address that the check refuses leaves the public host
 * in force.
 */
#include "Platform/Dropbox/DropboxSettings.h"

#include <gtest/gtest.h>
#include "Platform/Defaults/UserDefaults.h"
#include "Support/TestSupport.h"

using namespace platform;

TEST(DropboxSettingsTests, HostsThatWouldCarryATokenInTheClearAreRefused) {
    const struct {
        const char *url;
        bool acceptable;
    } cases[] = {
        {"https://api.example.org", true},
        {"https://api.example.org:8443/base", true},
        {"http://127.0.0.1:8080", true},
        {"http://[::1]:8080", true},
        {"http://localhost:8080", true},
        {"http://api.example.org", false},     // a token in the clear over the network
        {"http://192.168.1.2", false},
        {"ftp://127.0.0.1", false},
        {"https://user:pw@api.example.org", false},
        {"https://", false},
        {"not a url", false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(DropboxSettings::isAcceptableHost(QUrl(QString::fromLatin1(c.url), QUrl::StrictMode)), c.acceptable) << c.url;
    }
}

TEST(DropboxSettingsTests, SettingsReplaceThePublicHostsAndNoKeyIsBuiltIn) {
    testsupport::ScratchFolder scratch;
    UserDefaults defaults(QStringLiteral("dropbox-settings"), scratch.path());
    EXPECT_EQ(DropboxSettings::hosts(defaults), DropboxHosts::standard());
    EXPECT_TRUE(DropboxSettings::appKey(defaults).isEmpty());
    EXPECT_EQ(DropboxSettings::longpollClientTimeout(defaults), std::chrono::seconds(130));

    // The blanks around the key are trimmed on reading, so it comes back as abc123.
    defaults.set(QStringLiteral(" abc123 "), DropboxSettings::appKeyKey);
    defaults.set(QStringLiteral("http://127.0.0.1:9000"), DropboxSettings::apiHostKey);
    defaults.set(QStringLiteral("http://content.example.org"), DropboxSettings::contentHostKey);   // refused
    defaults.set(QStringLiteral("https://notify.example.org"), DropboxSettings::notifyHostKey);
    defaults.set(200, DropboxSettings::longpollClientTimeoutKey);
    const DropboxHosts hosts = DropboxSettings::hosts(defaults);
    EXPECT_EQ(DropboxSettings::appKey(defaults), QStringLiteral("abc123"));
    EXPECT_EQ(hosts.api, QUrl(QStringLiteral("http://127.0.0.1:9000")));
    EXPECT_EQ(hosts.content, DropboxHosts::standard().content);
    EXPECT_EQ(hosts.notify, QUrl(QStringLiteral("https://notify.example.org")));
    // No setting was stored for the authorization page, so it keeps its standard address while the
    // others change.
    EXPECT_EQ(hosts.authorizationPage, DropboxHosts::standard().authorizationPage);
    EXPECT_EQ(DropboxSettings::longpollClientTimeout(defaults), std::chrono::seconds(200));
}
