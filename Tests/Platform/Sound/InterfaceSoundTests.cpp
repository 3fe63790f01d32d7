/*
 * Checks how named system sounds are found in the sound theme, how volumes are limited, and what
 * reaches the player when a sound is played. The lookup tests build a small theme in a temporary
 * folder named by the XDG variables. The playing test swaps the process-wide player for a
 * recording one and must put the former player back before it ends.
 */
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QList>
#include <memory>
#include <utility>
#include "Platform/Sound/InterfaceSound.h"
#include "Platform/Sound/SoundFilePlayer.h"

using platform::SystemSound;

namespace {

/// A data folder of its own for the sound theme lookup, restored afterwards.
class SoundThemeFolder {
public:
    SoundThemeFolder()
        : m_savedHome(qgetenv("XDG_DATA_HOME")), m_savedDirs(qgetenv("XDG_DATA_DIRS")) {
        // Both variables are moved, or sounds installed on the machine could be found too. Neither
        // folder exists until a sound is added.
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_folder.filePath("home")));
        qputenv("XDG_DATA_DIRS", QFile::encodeName(m_folder.filePath("system")));
    }
    ~SoundThemeFolder() {
        qputenv("XDG_DATA_HOME", m_savedHome);
        qputenv("XDG_DATA_DIRS", m_savedDirs);
    }
    // Creates an empty file and returns its full path, which is enough for the lookup tests as
    // nothing is played. A failed open is only an EXPECT because ASSERT needs a function returning
    // void.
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

// The order of the additions matters: each new file must win over the ones already there, so the
// expected path for "Tink" moves from click to toggle to personal.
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
    // The path would lead back into the same folder to a sound that exists, so the null result
    // comes from refusing the name, not from a missing file.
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

namespace {

/// Records what it is asked to play.
class InterfaceSoundTestsPlayer final : public platform::SoundFilePlayer {
public:
    void play(const QString &filePath, float volume) const override { played.append({filePath, volume}); }
    // Mutable because play() is const in the player interface.
    mutable QList<std::pair<QString, float>> played;
};

} // namespace

// A sound is played by the installed player (the sound module's unless the
// test puts its own in), at the sound's volume; a silent sound is not played.
TEST(InterfaceSoundTests, PlayingHandsTheFileAndVolumeToThePlayer) {
    const auto player = std::make_shared<InterfaceSoundTestsPlayer>();
    // The former player is returned here and held until it is installed again below.
    const std::shared_ptr<const platform::SoundFilePlayer> replaced = platform::SoundFilePlayer::install(player);
    EXPECT_NE(replaced, nullptr) << "the sound module is found in the build tree";
    SystemSound sound(QStringLiteral("/themes/click.oga"));
    sound.setVolume(0.5f);
    sound.play();
    sound.setVolume(0);
    sound.play();
    platform::SoundFilePlayer::install(nullptr);
    sound.setVolume(1);
    sound.play();   // nothing to play it with: silent, no error
    platform::SoundFilePlayer::install(replaced);
    // Checked only after the former player is back, since a failing ASSERT leaves the test at
    // once. A size of one shows that neither the silent play nor the one without a player was
    // recorded.
    ASSERT_EQ(player->played.size(), 1);
    EXPECT_EQ(player->played[0].first, QStringLiteral("/themes/click.oga"));
    EXPECT_EQ(player->played[0].second, 0.5f);
}
