#include "Sources/Host/ShareCommandLine.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include "Platform/Images/Image.h"
#include "Support/TestSupport.h"

using namespace ondrix;

namespace {

/// "title|content|type,type;type" per item: what a test can read of an item.
QStringList describe(const QList<platform::ExtensionItem> &items) {
    QStringList lines;
    for (const platform::ExtensionItem &item : items) {
        QStringList providers;
        for (const platform::ItemProviderPtr &provider : item.attachments())
            providers.append(provider->registeredTypeIdentifiers().join(u','));
        lines.append((item.attributedTitle() ? item.attributedTitle()->string() : QStringLiteral("-")) + u'|' +
                     (item.attributedContentText() ? item.attributedContentText()->string() : QStringLiteral("-")) +
                     u'|' + providers.join(u';'));
    }
    return lines;
}

class ShareCommandLineTests : public ::testing::Test {
protected:
    void SetUp() override {
        writeFile(QStringLiteral("notes.txt"), "text");
        writeFile(QStringLiteral("doc.rtf"), "{\\rtf1 x}");
        QFile picture(folder.filePath(QStringLiteral("picture.png")));
        ASSERT_TRUE(picture.open(QIODevice::WriteOnly));
        picture.write(platform::Image::filled(2, 2, 0x112233).encoded("PNG").value_or(QByteArray()));
        QDir::setCurrent(folder.path());
    }
    void writeFile(const QString &name, const QByteArray &bytes) {
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    testsupport::ScratchFolder folder;
};

} // namespace

TEST_F(ShareCommandLineTests, OptionsBuildItemsAsASharingProgramWould) {
    const struct {
        const char *name;
        QStringList arguments;
        QStringList expected;
    } cases[] = {
        {"nothing", {}, {}},
        {"text", {"--text", "Hello"}, {"-|-|public.plain-text"}},
        {"title and caption", {"--title", "T", "--content-text", "C"}, {"T|C|"}},
        {"link with label", {"--url", "https://example.org", "--url-label", "Example"},
         {"-|-|public.url,public.plain-text"}},
        {"file by extension", {"--file", "notes.txt"}, {"-|-|public.plain-text,public.file-url"}},
        {"file with a type", {"--file", "notes.txt", "--type", "public.data"}, {"-|-|public.data,public.file-url"}},
        {"picture", {"--image", "picture.png"}, {"-|-|public.png,public.file-url"}},
        {"rich text", {"--rtf", "doc.rtf"}, {"-|-|public.rtf"}},
        {"two items", {"--text", "a", "--item", "--url", "https://example.org"},
         {"-|-|public.plain-text", "-|-|public.url"}},
        {"bare link and file", {"https://example.org/x", "notes.txt"}, {"-|-|public.url", "-|-|public.plain-text,public.file-url"}},
        {"bare file URL", {QUrl::fromLocalFile(QDir::current().filePath("notes.txt")).toString()},
         {"-|-|public.plain-text,public.file-url"}},
    };
    for (const auto &c : cases) {
        const ShareCommandLine::Result result = ShareCommandLine::parse(c.arguments);
        ASSERT_TRUE(std::holds_alternative<QList<platform::ExtensionItem>>(result)) << c.name;
        EXPECT_EQ(describe(std::get<QList<platform::ExtensionItem>>(result)), c.expected) << c.name;
    }
}

TEST_F(ShareCommandLineTests, MistakesAreReportedNotDropped) {
    const QList<QStringList> cases = {
        {"--file", "missing.txt"}, {"--image", "notes.txt"}, {"--url"}, {"--url", "not a url"},
        {"--url-label", "x"},      {"--type", "public.data"}, {"--bogus"}, {"missing-file.txt"},
        {"--input", "missing.json"},
    };
    for (const QStringList &arguments : cases)
        EXPECT_TRUE(std::holds_alternative<ShareCommandLine::Failure>(ShareCommandLine::parse(arguments)))
            << arguments.join(u' ').toStdString();
    EXPECT_TRUE(std::holds_alternative<ShareCommandLine::Help>(ShareCommandLine::parse({"--help"})));
}

TEST_F(ShareCommandLineTests, ManifestDescribesProvidersExactly) {
    writeFile(QStringLiteral("items.json"), R"({"items": [
        {"title": "Page", "attachments": [
            {"suggestedName": "story", "representations": [
                {"type": "public.url", "url": "https://example.org/story"},
                {"type": "public.plain-text", "string": "Story"}]},
            {"image": "picture.png"}]},
        {"contentText": "note", "attachments": [{"file": "notes.txt", "type": "public.data"}, {"text": "x"},
            {"url": "https://example.org", "label": "Ex"}, {"rtf": "doc.rtf"},
            {"representations": [{"type": "public.data", "base64": "AAEC"}]}]}
    ]})");
    const ShareCommandLine::Result result = ShareCommandLine::parse({"--input", folder.filePath("items.json")});
    ASSERT_TRUE(std::holds_alternative<QList<platform::ExtensionItem>>(result));
    const QList<platform::ExtensionItem> items = std::get<QList<platform::ExtensionItem>>(result);
    EXPECT_EQ(describe(items),
              QStringList({"Page|-|public.url,public.plain-text;public.png,public.file-url",
                           "-|note|public.data,public.file-url;public.plain-text;public.url,public.plain-text;"
                           "public.rtf;public.data"}));
    EXPECT_EQ(items.first().attachments().first()->suggestedName(), QStringLiteral("story"));

    const QByteArray broken[] = {"{", R"({"items":[{"attachments":[{}]}]})",
                                 R"({"items":[{"attachments":[{"file":"../../etc/none"}]}]})",
                                 R"({"items":[{"title": 3}]})", "[1, 2]", R"({"items": 5})",
                                 R"({"items":[{"attachments": {"text": "x"}}]})",
                                 R"({"items":[{"attachments": ["x"]}]})", "3"};
    for (const QByteArray &json : broken)
        EXPECT_TRUE(std::holds_alternative<ShareCommandLine::Failure>(ShareCommandLine::parseManifest(json, folder.path())))
            << json.constData();
    // An object without items is a share of nothing, shown as such.
    const ShareCommandLine::Result none = ShareCommandLine::parseManifest("{}", folder.path());
    ASSERT_TRUE(std::holds_alternative<QList<platform::ExtensionItem>>(none));
    EXPECT_TRUE(std::get<QList<platform::ExtensionItem>>(none).isEmpty());
}

// Only a regular file (or standard input) is read as a manifest: a FIFO
// would block before the window appears and a device never ends. A file past
// the size limit is refused with the reason.
TEST_F(ShareCommandLineTests, TheManifestMustBeABoundedRegularFile) {
    const QString fifo = folder.filePath(QStringLiteral("items.fifo"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QFile large(folder.filePath(QStringLiteral("large.json")));
    ASSERT_TRUE(large.open(QIODevice::WriteOnly));
    ASSERT_TRUE(large.resize(ShareCommandLine::maximumManifestSize + 1));   // sparse: no disk used
    large.close();
    const struct {
        QString path;
        const char *reason;
    } cases[] = {
        {fifo, "not a regular file"},
        {QStringLiteral("/dev/zero"), "not a regular file"},
        {folder.path(), "not a regular file"},
        {large.fileName(), "larger than"},
        {folder.filePath(QStringLiteral("missing.json")), "cannot read"},
    };
    for (const auto &c : cases) {
        const ShareCommandLine::Result result = ShareCommandLine::parse({QStringLiteral("--input"), c.path});
        ASSERT_TRUE(std::holds_alternative<ShareCommandLine::Failure>(result)) << c.path.toStdString();
        const QString message = std::get<ShareCommandLine::Failure>(result).message;
        EXPECT_TRUE(message.contains(QLatin1String(c.reason)) && message.contains(c.path)) << message.toStdString();
    }
}

TEST(ShareDesktopEntryTests, TheDesktopEntryIsValid) {
    QProcess validate;
    validate.start(QStringLiteral("desktop-file-validate"), {QStringLiteral(ONDRIX_SHARE_DESKTOP_FILE)});
    ASSERT_TRUE(validate.waitForFinished(30000)) << "desktop-file-validate (desktop-file-utils) must be installed";
    EXPECT_EQ(validate.exitCode(), 0) << validate.readAllStandardOutput().toStdString()
                                      << validate.readAllStandardError().toStdString();
    QFile entry(QStringLiteral(ONDRIX_SHARE_DESKTOP_FILE));
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    const QByteArray text = entry.readAll();
    EXPECT_TRUE(text.contains("Exec=OndrixShareExtension %U"));
    EXPECT_TRUE(text.contains("NoDisplay=true"));
}

TEST(ShareProgramTests, HelpAndMistakesNeedNoDisplay) {
    const struct {
        QStringList arguments;
        int exitCode;
    } cases[] = {{{"--help"}, 0}, {{"--bogus"}, 2}, {{"--file", "/no/such/file"}, 2}};
    for (const auto &c : cases) {
        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(ONDRIX_SHARE_PROGRAM), c.arguments);
        ASSERT_TRUE(program.waitForFinished(30000));
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << c.arguments.join(u' ').toStdString();
        EXPECT_EQ(program.exitCode(), c.exitCode) << c.arguments.join(u' ').toStdString();
    }
}

// Without a display the program says what it needs and how to run it,
// instead of the toolkit aborting the process.
TEST(ShareProgramTests, WithoutADisplayItSaysHowToRunIt) {
    const struct {
        const char *display;   // none: unset
        const char *platform;  // none: unset
    } cases[] = {{nullptr, nullptr}, {nullptr, "xcb"}, {":987", nullptr}, {":987", "xcb"}};
    for (const auto &c : cases) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            environment.remove(QString::fromLatin1(name));
        if (c.display)
            environment.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(c.display));
        if (c.platform)
            environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QString::fromLatin1(c.platform));
        QProcess program;
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(ONDRIX_SHARE_PROGRAM), {QStringLiteral("--text"), QStringLiteral("x")});
        ASSERT_TRUE(program.waitForFinished(30000));
        const QString said = QString::fromLocal8Bit(program.readAllStandardError());
        const std::string where = std::string(c.display ? c.display : "-") + " " + (c.platform ? c.platform : "-");
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << where;
        EXPECT_EQ(program.exitCode(), 2) << where;
        EXPECT_TRUE(said.contains(QStringLiteral("needs a display"))) << said.toStdString();
        EXPECT_TRUE(said.contains(QStringLiteral("xvfb-run -a"))) << said.toStdString();
        EXPECT_FALSE(said.contains(QStringLiteral("Reinstalling"))) << said.toStdString();
    }
}
