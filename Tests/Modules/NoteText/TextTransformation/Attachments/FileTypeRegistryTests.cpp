/*
 * Checks how a file extension is matched to a type, an app, an icon and a description. A registry
 * holds an ordered list of file types, each with its own extensions and apps, and a lookup returns
 * either an app or the generic type, with fallbacks for unknown and missing extensions. The tests
 * cover a small hand-made registry, the shared one that the program ships, and the JSON decoding
 * that such lists go through.
 */
#include <QFile>
#include <gtest/gtest.h>
#include "Support/TestSupport.h"
#include "TextTransformation/Attachments/FileTypeRegistry.h"

using namespace ondrix;
using Registry = FileTypeRegistry;

namespace {

// Only the name and the extensions vary; the icons are the same for each app, so tests tell apps
// apart by name.
Registry::App app(const QString &name, QList<QString> extensions) {
    return {name, "attachmentDocument", "attachmentIconDocument", name + " File", std::move(extensions)};
}

} // namespace

TEST(FileTypeRegistryTests, AppsWinWithinATypeAndEarlierTypesWinOverLater) {
    // The order of the types is part of the test. docx is listed both for the Document type and
    // for Word inside it, and the app wins. rtf is generic in Document and belongs to Writer in
    // the later type, and the earlier type wins.
    const Registry registry({{"Document", {"docx", "rtf", "TXT"}, "attachmentDocument", "attachmentIconDocument",
                              {app("Word", {"docx"})}},
                             {"Other", {}, "attachmentFile", "attachmentIconFile", {app("Writer", {"rtf"})}}});
    // The requested extension is lowercased before the comparison, so DOCX finds docx. The listed
    // extensions are compared as they stand.
    ASSERT_TRUE(registry.bestRepresentation(QStringLiteral("DOCX")).app());
    EXPECT_EQ(registry.bestRepresentation(QStringLiteral("DOCX")).app()->name, "Word");
    ASSERT_TRUE(registry.bestRepresentation(QStringLiteral("rtf")).generic());
    EXPECT_EQ(registry.bestRepresentation(QStringLiteral("rtf")).generic()->genericDescription, "Document");
    EXPECT_EQ(registry.bestRepresentation(QStringLiteral("txt")).iconIdentifier(), "attachmentFile")
        << "an extension listed in capitals never matches";
    // No extension at all yields the cloud icons, while an empty one yields the plain file icon.
    EXPECT_EQ(registry.bestRepresentation(std::nullopt).iconIdentifier(), "attachmentCloud");
    EXPECT_EQ(registry.bestRepresentation(std::nullopt).inlineIconIdentifier(), "attachmentIconCloud");
    EXPECT_EQ(registry.bestRepresentation(QString()).iconIdentifier(), "attachmentFile");
}

TEST(FileTypeRegistryTests, TheSharedResourceCoversCommonFilesWithKnownIcons) {
    const Registry &registry = Registry::shared();
    const QSet<QString> kinds{"Audio", "File", "Web", "Design", "Image", "Code", "Contact", "Calendar",
                              "Spreadsheet", "Archive", "Presentation", "Document", "Cloud", "Video"};
    for (const Registry::AttachmentFileType &type : registry.availableFileTypes()) {
        // Cutting off the 10 characters of "attachment" leaves the kind, so attachmentImage gives
        // Image. The inline icon must be the same kind behind "attachmentIcon", here
        // attachmentIconImage.
        EXPECT_TRUE(kinds.contains(type.genericIconIdentifier.mid(QStringLiteral("attachment").size())))
            << type.genericIconIdentifier.toStdString();
        EXPECT_EQ(type.genericInlineIconIdentifier, "attachmentIcon" + type.genericIconIdentifier.mid(10));
        // A description equal to its lookup key would mean that no translation was found for it.
        EXPECT_NE(type.localizedGenericDescription(), "attachments.fileType." + type.genericDescription);
        for (const Registry::App &app : type.apps)
            EXPECT_FALSE(app.localizedFileDescription().startsWith("attachments.")) << app.name.toStdString();
    }
    // One or more common extensions for each kind of icon, plus unknownext, which no type lists
    // and which must end at the plain file icon.
    const QList<std::pair<QString, QString>> expected{
        {"pdf", "attachmentDocument"}, {"odt", "attachmentDocument"},   {"xlsx", "attachmentSpreadsheet"},
        {"pptx", "attachmentPresentation"}, {"png", "attachmentImage"}, {"flac", "attachmentAudio"},
        {"mkv", "attachmentVideo"},    {"tar", "attachmentArchive"},    {"md", "attachmentDocument"},
        {"cpp", "attachmentCode"},     {"vcf", "attachmentContact"},    {"ics", "attachmentCalendar"},
        {"html", "attachmentWeb"},     {"xcf", "attachmentDesign"},     {"unknownext", "attachmentFile"}};
    for (const auto &[extension, icon] : expected)
        EXPECT_EQ(registry.bestRepresentation(extension).iconIdentifier(), icon) << extension.toStdString();
    EXPECT_EQ(registry.bestRepresentation(QStringLiteral("pdf")).description(), "PDF Document");
    EXPECT_EQ(registry.bestRepresentation(std::nullopt).description(), "Cloud File");
}

TEST(FileTypeRegistryTests, DecodingIsStrictAndEncodingKeepsTheMembers) {
    // The extra member "ignored" must not make decoding fail; unlike missing or mistyped members,
    // unknown ones are skipped.
    const QByteArray good = R"([{"genericDescription": "attachments.fileType.image", "genericExtensions": ["png"],
        "genericIconIdentifier": "attachmentImage", "genericInlineIconIdentifier": "attachmentIconImage",
        "apps": [{"name": "GIMP", "iconIdentifier": "attachmentDesign", "inlineIconIdentifier": "attachmentIconDesign",
                  "fileDescription": "GIMP Image", "extensions": ["xcf"], "ignored": 1}]}])";
    const QList<Registry::AttachmentFileType> types = Registry::decodedFileTypes(good);
    ASSERT_EQ(types.size(), 1);
    // Encoding and decoding again must give an equal value, so no member may be lost on the way.
    EXPECT_EQ(Registry::AttachmentFileType::decoded(types.at(0).encoded()), types.at(0));
    // Here the description is already a full key, so the prefix must not be put in front of it a
    // second time.
    EXPECT_EQ(types.at(0).localizedGenericDescription(), "Image") << "a key is looked up as itself";

    // Four ways to be malformed: an object instead of a list at the top, missing members, a number
    // as the description, and a number among the extensions. Each must throw instead of returning
    // a partial list.
    for (const QByteArray &bad :
         {QByteArray("{}"), QByteArray(R"([{"genericDescription": "x"}])"),
          QByteArray(R"([{"genericDescription": 1, "genericExtensions": [], "genericIconIdentifier": "a",
                          "genericInlineIconIdentifier": "b", "apps": []}])"),
          QByteArray(R"([{"genericDescription": "x", "genericExtensions": [2], "genericIconIdentifier": "a",
                          "genericInlineIconIdentifier": "b", "apps": []}])")})
        EXPECT_THROW((void)Registry::decodedFileTypes(bad), FileTypeRegistryError) << bad.toStdString();
}
