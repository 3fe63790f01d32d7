/*
 * Checks the value types and defaults that importers and exporters share, mostly without touching
 * files. Tables of categories pin down which sources, destinations and path extensions the JSON
 * and archive formats answer for. Further tests cover the order in which a project's notes are
 * handed out, the byte forms that converters derive from their text forms, and the dictionary an
 * export context is turned into and read back from. A small converter that knows nothing but text
 * stands in for a real one, so what the byte tests see comes from the defaults.
 */
#include <gtest/gtest.h>
#include "ImportExport/ExportContext.h"
#include "ImportExport/ExportSource.h"
#include "ImportExport/JSONExporter.h"
#include "ImportExport/JSONImporter.h"
#include "ImportExport/OndrixFileExporter.h"
#include "ImportExport/OndrixFileImporter.h"
#include "ImportExport/SectionConversionError.h"
#include "ImportExport/SectionConverters.h"
#include "ImportExportFixtures.h"
#include "OrvexFoundation/Core/RawRepresentable.h"
#include "Support/TestSupport.h"

using namespace ondrix;
using importexporttests::note;

namespace {

using SC = ImportSource::Category;
using DC = ImportDestination::Category;
using ESC = ExportSource::Category;
using EDC = ExportDestination::Category;

// Turns extensions into plain texts for comparing, with order and repeats kept, since the archive
// importer is expected to list "ondrix" twice.
QStringList raw(const QList<PathExtension> &extensions) {
    QStringList texts;
    for (const PathExtension &extension : extensions)
        texts.append(extension.rawValue());
    return texts;
}

} // namespace

TEST(ImportExportModelTests, CategoryRawValuesAreExactAndCaseSensitive) {
    EXPECT_EQ(orvex::fromRawValue<SC>(QStringLiteral("file")), SC::file);
    // Differs from the accepted "file" only in its capital, so a lookup that ignored case would
    // fail here.
    EXPECT_EQ(orvex::fromRawValue<SC>(QStringLiteral("File")), std::nullopt);
    EXPECT_EQ(orvex::fromRawValue<SC>(QStringLiteral("directory")), SC::directory);
    EXPECT_EQ(orvex::fromRawValue<ESC>(QStringLiteral("documents")), ESC::documents);
    EXPECT_EQ(orvex::fromRawValue<ESC>(QStringLiteral("Sections")), std::nullopt);
    EXPECT_EQ(orvex::fromRawValue<ExportSidebarItem::ItemType>(QStringLiteral("smartOverview")),
              ExportSidebarItem::ItemType::smartOverview);
    EXPECT_EQ(orvex::fromRawValue<ExportSidebarItem::ItemType>(QStringLiteral("SmartOverview")), std::nullopt);

    // An application is named by an identifier and has no files, so its list of URLs is empty,
    // just like that of a source made from no files.
    EXPECT_TRUE(ImportSource::application(QStringLiteral("com.apple.notes")).urls().isEmpty());
    const ImportSource none = ImportSource::files({});
    EXPECT_EQ(none.category(), SC::files);
    EXPECT_TRUE(none.urls().isEmpty());
    const ExportDestination folder(EDC::directory, QUrl::fromLocalFile(QStringLiteral("/tmp/x")));
    EXPECT_EQ(folder.category(), EDC::directory);
    EXPECT_EQ(folder.url(), QUrl::fromLocalFile(QStringLiteral("/tmp/x")));
}

TEST(ImportExportModelTests, ImportersAnswerTheirSupportTable) {
    JSONImporter json;
    OndrixFileImporter archive;
    // An empty list of destinations means the importer does not take that kind of source;
    // canImport must then be false and the list of extensions empty.
    const struct {
        const char *label;
        Importer *importer;
        SC source;
        QList<DC> destinations;
        // Holds one entry per destination, without removing repeats: an archive file can become
        // sections or documents, so "ondrix" stands twice, while JSON has one destination and one
        // entry.
        QStringList extensionsForSource;
    } cases[] = {
        {"archive file", &archive, SC::file, {DC::sections, DC::documents}, {"ondrix", "ondrix"}},
        {"archive files", &archive, SC::files, {}, {}},
        {"archive application", &archive, SC::application, {}, {}},
        {"archive directory", &archive, SC::directory, {}, {}},
        {"json file", &json, SC::file, {DC::documents}, {"json"}},
        {"json files", &json, SC::files, {}, {}},
        {"json directory", &json, SC::directory, {}, {}},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(c.importer->destinationCategories(c.source), c.destinations) << c.label;
        EXPECT_EQ(c.importer->canImport(c.source), !c.destinations.isEmpty()) << c.label;
        EXPECT_EQ(raw(c.importer->pathExtensions(c.source)), c.extensionsForSource) << c.label;
    }
    EXPECT_EQ(raw(archive.allPathExtensions()), (QStringList{"ondrix", "ondrix"}));
    EXPECT_EQ(raw(json.allPathExtensions()), QStringList{"json"});
    // JSON files become whole documents only, so asking for the extensions of the sections
    // destination gives none, although the source itself is supported.
    EXPECT_TRUE(json.pathExtensions(SC::file, DC::sections).isEmpty());
}

TEST(ImportExportModelTests, ExportersAnswerTheirSupportTable) {
    JSONExporter json;
    OndrixFileExporter archive;
    // Both formats share one table: a section, several sections or one document go to a single
    // file, and several documents go nowhere.
    for (Exporter *exporter : QList<Exporter *>{&json, &archive}) {
        for (const ESC source : {ESC::section, ESC::sections, ESC::document}) {
            EXPECT_EQ(exporter->destinationCategories(source), QList<EDC>{EDC::file});
            EXPECT_EQ(exporter->pathExtensions(source).size(), 1);
            EXPECT_FALSE(exporter->pathExtension(source, EDC::directory).has_value());
        }
        EXPECT_TRUE(exporter->destinationCategories(ESC::documents).isEmpty());
        EXPECT_TRUE(exporter->pathExtensions(ESC::documents).isEmpty());
        // An unsupported pair gives no extension at all rather than an empty one, so callers have
        // to check before they use it.
        EXPECT_FALSE(exporter->pathExtension(ESC::documents, EDC::file).has_value());
    }
    EXPECT_EQ(json.pathExtension(ESC::section, EDC::file)->rawValue(), QStringLiteral("json"));
    EXPECT_EQ(archive.pathExtension(ESC::document, EDC::file)->rawValue(), QStringLiteral("ondrix"));
}

TEST(ImportExportModelTests, RepositedSectionsFollowTheProjectsSortOrder) {
    // Holds no blobs, as the test only checks that this same repository is handed on with the
    // sections. Its constructor does create the folder, though.
    const auto repository = std::make_shared<importexporttests::FolderBlobRepository>(QDir::tempPath() + QStringLiteral("/unused"));
    Document project;
    // A project without notes gives an empty list.
    EXPECT_TRUE((RepositedDocument{project, repository}.repositedSections().isEmpty()));
    project.setSections({note(QStringLiteral("A")), note(QStringLiteral("B")), note(QStringLiteral("C"))});
    const struct {
        DisplaySortOrder order;
        QStringList titles;
    } cases[] = {
        {DisplaySortOrder::oldestFirst, {"A", "B", "C"}},
        {DisplaySortOrder::newestFirst, {"C", "B", "A"}},
    };
    for (const auto &c : cases) {
        // The notes stay stored as A, B, C while only the order setting changes. Newest first
        // therefore has to come out as C, B, A by reversing them.
        project.setDisplaySortOrder(c.order);
        QStringList titles;
        for (const RepositedSection &section : RepositedDocument{project, repository}.repositedSections()) {
            titles.append(section.section.title());
            EXPECT_EQ(section.blobRepository, repository);
        }
        EXPECT_EQ(titles, c.titles);
    }
}

namespace {

// A converter with text forms only, to exercise the byte defaults.
class EchoConverter : public SectionToStringConverter, public SectionsToStringConverter, public StringToSectionConverter,
                      public SectionToDataConverter, public SectionsToDataConverter, public DataToSectionConverter {
public:
    // The title alone is the text form, so the expected bytes can be read straight off a note's
    // title.
    QString convert(const Section &section) override { return section.title(); }
    QString convert(const QList<Section> &sections) override {
        QStringList titles;
        for (const Section &section : sections)
            titles.append(section.title());
        return titles.join(QLatin1Char('|'));
    }
    Section convert(const QString &string) override {
        ++parsed;
        return note(string);
    }
    using SectionToDataConverter::data;
    using SectionsToDataConverter::data;
    // Counts the texts that reached parsing, which lets a test show that bad bytes were refused
    // before it.
    int parsed = 0;
};

// Runs the call and gives back the case of the conversion error it threw, or nullopt if it threw
// nothing. An exception of another type passes through and fails the test.
template <typename Call>
std::optional<SectionConversionError::Case> conversionError(Call &&call) {
    try {
        call();
    } catch (const SectionConversionError &error) {
        return error.errorCase();
    }
    return std::nullopt;
}

} // namespace

TEST(ImportExportModelTests, ByteFormsDefaultToStrictUtf8OfTheTextForms) {
    EchoConverter converter;
    // In UTF-8 the two letters outside ASCII take two bytes each, C3 BC and C3 9F. The literal is
    // split before "e" because that letter is a hex digit and would otherwise be read as part of
    // the escape.
    EXPECT_EQ(converter.SectionToDataConverter::data(note(QStringLiteral("Grüße"))), QByteArray("Gr\xc3\xbc\xc3\x9f" "e"));
    EXPECT_EQ(converter.SectionsToDataConverter::data(QList<Section>{note(QStringLiteral("a")), note(QStringLiteral("b"))}),
              QByteArray("a|b"));
    // No repository is needed, because the default wraps the bytes of the text in one regular
    // file. It suggests no file name, so a caller has to choose one.
    const FileWrapper wrapper = converter.SectionToDataConverter::fileWrapper(RepositedSection{note(QStringLiteral("w")), nullptr});
    EXPECT_TRUE(wrapper.isRegularFile());
    EXPECT_EQ(wrapper.regularFileContents(), QByteArray("w"));
    EXPECT_FALSE(wrapper.preferredFilename().has_value());
    // Three bytes, E2 82 AC, decode to the single character U+20AC.
    EXPECT_EQ(converter.section(QByteArray("\xe2\x82\xac")).title(), QString(QChar(0x20AC)));

    // A lone surrogate has no UTF-8 form; invalid bytes are refused before parsing.
    EXPECT_EQ(conversionError([&] { (void)converter.SectionToDataConverter::data(note(QString(QChar(0xD800)))); }),
              SectionConversionError::Case::dataGenerationFailed);
    const int parsedBefore = converter.parsed;
    // The byte FF cannot occur in UTF-8, so decoding fails and the count of parsed texts stays
    // where it was.
    EXPECT_EQ(conversionError([&] { (void)converter.section(QByteArray("\xff")); }),
              SectionConversionError::Case::stringGenerationFailed);
    EXPECT_EQ(converter.parsed, parsedBefore);
}

TEST(ImportExportModelTests, ExportContextWritesItsListsInOrder) {
    // Empty lists are written as empty lists and not left out, so both keys are there even for a
    // default context.
    EXPECT_EQ(ExportContext().propertyDictionary(),
              (QVariantMap{{"selectedSidebarItems", QVariantList()}, {"sectionGroups", QVariantList()}}));
    // A default item counts as a document and writes its empty identifier and title as empty
    // strings.
    EXPECT_EQ(ExportSidebarItem().propertyDictionary(),
              (QVariantMap{{"itemType", "document"}, {"identifier", ""}, {"title", ""}}));

    ExportContext context;
    context.selectedSidebarItems = {{ExportSidebarItem::ItemType::searchAll, "S", "Search"},
                                    {ExportSidebarItem::ItemType::document, "P", "Project"}};
    // The identifiers are deliberately out of alphabetical order, N2 before N1, so sorting them on
    // the way would show. The second group has neither a category nor items.
    context.sectionGroups = {{"Today", "G1", ExportCategory{"Work", "C1"}, {"N2", "N1"}}, {"Later", "G2", std::nullopt, {}}};
    const QVariantMap dictionary = context.propertyDictionary();
    const QVariantList items = dictionary.value("selectedSidebarItems").toList();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].toMap().value("itemType"), QVariant("searchAll"));
    const QVariantList groups = dictionary.value("sectionGroups").toList();
    ASSERT_EQ(groups.size(), 2);
    EXPECT_EQ(groups[0].toMap().value("category").toMap(), (QVariantMap{{"name", "Work"}, {"identifier", "C1"}}));
    EXPECT_EQ(groups[0].toMap().value("itemIdentifiers").toStringList(), (QStringList{"N2", "N1"}));
    // A group without a category leaves the key out, which is how reading the dictionary back can
    // tell it from a group whose category has empty fields.
    EXPECT_FALSE(groups[1].toMap().contains("category"));
    // Reading the dictionary back must give an equal context, including the order of both lists
    // and the missing category.
    EXPECT_EQ(ExportContext::withPropertyDictionary(dictionary), context);
}
