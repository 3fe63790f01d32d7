#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include "Platform/Sound/InterfaceSound.h"

using platform::SystemSound;

namespace {

/// A data folder of its own for the sound theme lookup, restored afterwards.
class SoundThemeFolder {
public:
    SoundThemeFolder()
        : m_savedHome(qgetenv("XDG_DATA_HOME")), m_savedDirs(qgetenv("XDG_DATA_DIRS")) {
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_folder.filePath("home")));
        qputenv("XDG_DATA_DIRS", QFile::encodeName(m_folder.filePath("system")));
    }
    ~SoundThemeFolder() {
        qputenv("XDG_DATA_HOME", m_savedHome);
        qputenv("XDG_DATA_DIRS", m_savedDirs);
    }
    QString add(const QString &where, const QString &fileName) {
        const QString folder = m_folder.filePath(where + "/sounds/freedesktop/stereo");
        QDir().mkpath(folder);
        QFile file(folder + "/" + fileName);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        return file.fileName();
    }

private:
    QTemporaryDir m_folder;
    QByteArray m_savedHome;
    QByteArray m_savedDirs;
};

} // namespace

TEST(InterfaceSoundTests, NamedSoundsResolveThroughTheSoundTheme) {
    SoundThemeFolder theme;
    EXPECT_EQ(SystemSound::named("Tink"), nullptr) << "a theme without the sound";
    const QString click = theme.add("system", "audio-volume-change.oga");
    ASSERT_NE(SystemSound::named("Tink"), nullptr);
    EXPECT_EQ(SystemSound::named("Tink")->filePath(), click) << "the click every theme ships";
    const QString toggle = theme.add("system", "button-toggle-on.oga");
    EXPECT_EQ(SystemSound::named("Tink")->filePath(), toggle) << "the toggle sound comes first";
    const QString personal = theme.add("home", "button-toggle-on.wav");
    EXPECT_EQ(SystemSound::named("Tink")->filePath(), personal) << "the user's own theme folder first";
    EXPECT_EQ(SystemSound::named("Pop")->filePath(), click);
    EXPECT_EQ(SystemSound::named("Nothing"), nullptr);
    EXPECT_EQ(SystemSound::named("../stereo/button-toggle-on"), nullptr) << "no path outside the theme";
}

TEST(InterfaceSoundTests, VolumeStaysBetweenSilentAndFull) {
    SystemSound sound(QStringLiteral("/nowhere.oga"));
    EXPECT_EQ(sound.volume(), 1.0f);
    const struct {
        float set;
        float expected;
    } cases[] = {{0.2f, 0.2f}, {-1, 0}, {3, 1}, {std::numeric_limits<float>::quiet_NaN(), 1}};
    for (const auto &c : cases) {
        sound.setVolume(c.set);
        EXPECT_EQ(sound.volume(), c.expected) << c.set;
    }
}
