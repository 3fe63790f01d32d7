/*
 * Checks that zipped resources found in a bundle are expanded into a folder, shared until removed,
 * and reported with full details when missing. The fixture writes a light and a dark archive to a
 * scratch folder and wraps it as a bundle. Further tests cover the choice of the dark archive, the
 * path of the index page and the localisation script written beside it.
 */
#include "ImportExport/ZippedResource.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include "Support/TestSupport.h"
#include "Support/ZipFixtures.h"

using ondrix::HypeResource;
using ondrix::ZippedResource;

namespace {

// A file that cannot be opened reads as empty. The callers compare with non-empty content, so a
// missing file still fails the check.
QByteArray zippedFileBytes(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class ZippedResourceTests : public ::testing::Test {
protected:
    void SetUp() override {
        // Each page contains its archive's name, as in "<html>Anim_dark", so a test can tell which
        // archive was expanded. The empty hyperesources folder is where the localisation script is
        // expected later.
        for (const char *name : {"Anim", "Anim_dark"})
            ASSERT_TRUE(testsupport::writeZipFixture(scratch.filePath(QString::fromLatin1(name) + QStringLiteral(".zip")),
                                                     {{"intro/", {}, true},
                                                      {"intro/intro.html", QByteArray("<html>") + name},
                                                      {"intro/intro.hyperesources/", {}, true}}));
        bundle = platform::Bundle::withResourcePrefix(scratch.path());
    }

    testsupport::ScratchFolder scratch;
    platform::Bundle bundle;
};

} // namespace

// The first two objects share one expanded folder. Once it is removed, a third object must expand
// the archive again into a different folder.
TEST_F(ZippedResourceTests, AnArchiveIsExpandedOnceUntilRemoved) {
    ZippedResource first(QStringLiteral("Anim"), QStringLiteral("zip"), std::nullopt, bundle);
    ZippedResource second(QStringLiteral("Anim"), QStringLiteral("zip"), std::nullopt, bundle);
    EXPECT_EQ(first.unzippedURL(), second.unzippedURL());
    EXPECT_EQ(first.archiveURL(), QUrl::fromLocalFile(scratch.filePath(QStringLiteral("Anim.zip"))));
    EXPECT_TRUE(first.unzippedURL().toLocalFile().endsWith(QStringLiteral("/Anim")));
    EXPECT_EQ(zippedFileBytes(first.unzippedURL().toLocalFile() + QStringLiteral("/intro/intro.html")), QByteArray("<html>Anim"));

    first.remove();
    EXPECT_FALSE(QFileInfo::exists(first.unzippedURL().toLocalFile()));
    ZippedResource third(QStringLiteral("Anim"), QStringLiteral("zip"), std::nullopt, bundle);
    EXPECT_NE(third.unzippedURL(), first.unzippedURL());
    third.remove();

    try {
        ZippedResource missing(QStringLiteral("Nothing"), QStringLiteral("zip"), std::nullopt, bundle);
        ADD_FAILURE() << "found a missing resource";
    } catch (const ZippedResource::Error &error) {
        // The error has to carry the name, the extension and the bundle that were asked for, since
        // they identify the failed lookup.
        EXPECT_EQ(error.name(), QStringLiteral("Nothing"));
        EXPECT_EQ(error.extension(), QStringLiteral("zip"));
        EXPECT_EQ(error.bundle(), bundle);
    }
}

// The caller passes the plain name "Anim" and the dark flag selects "Anim_dark". The page inside
// is still called intro, without a suffix.
TEST_F(ZippedResourceTests, DarkModePicksTheDarkArchiveAndKeepsTheIndexForm) {
    HypeResource dark(QStringLiteral("Anim"), QStringLiteral("intro"), std::nullopt, bundle, true);
    EXPECT_TRUE(dark.unzippedURL().toLocalFile().endsWith(QStringLiteral("/Anim_dark")));
    EXPECT_EQ(dark.indexPageURL().toLocalFile(), dark.unzippedURL().toLocalFile() + QStringLiteral("/intro/intro.html"));
    EXPECT_EQ(zippedFileBytes(dark.indexPageURL().toLocalFile()), QByteArray("<html>Anim_dark"));
    // No table was passed, so no script may be written.
    EXPECT_FALSE(QFileInfo::exists(dark.unzippedURL().toLocalFile() + QStringLiteral("/intro/intro.hyperesources/localize.js")));
    dark.remove();
}

TEST_F(ZippedResourceTests, TheLocalisationScriptKeepsEveryTextOneLiteral) {
    using Table = QList<std::pair<QString, QString>>;
    const struct {
        const char *label;
        Table table;
        QByteArray script;
    } cases[] = {
        {"empty", {}, "var Localize = {  };"},
        {"one", {{"title", "Welcome"}}, R"(var Localize = { "title": "Welcome" };)"},
        {"several", {{"a", "1"}, {"b", "2"}, {"c", "3"}}, R"(var Localize = { "a": "1", "b": "2", "c": "3" };)"},
        {"quotes and backslashes", {{"say \"hi\"", "C:\\path"}}, R"(var Localize = { "say \"hi\"": "C:\\path" };)"},
        {"line breaks", {{"k", QString("a\nb") + QChar(0x2028)}}, R"(var Localize = { "k": "a\nb\u2028" };)"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(HypeResource::localizationScript(c.table), c.script) << c.label;

    const Table table{{QStringLiteral("title"), QStringLiteral("Bienvenue")}};
    HypeResource localized(QStringLiteral("Anim"), QStringLiteral("intro"), std::nullopt, bundle, false, table);
    const QString script = localized.unzippedURL().toLocalFile() + QStringLiteral("/intro/intro.hyperesources/localize.js");
    // The file written on expansion must match the static function's output for the same table,
    // which ties the cases above to the real resource.
    EXPECT_EQ(zippedFileBytes(script), HypeResource::localizationScript(table));
    localized.remove();
}
