/*
 * Runs the sample importer against a test database and checks which documents it adds, with which
 * priorities in the sample category, and how it treats that category. The fixture replaces the
 * process-wide main bundle with a scratch folder of generated JSON templates, and each test sets
 * up that bundle and the library content before it builds an importer. A table of rows varies
 * which templates can be read and which samples are already known. The last test switches to the
 * application's own bundle and follows the texts and the single picture into the library.
 */
#include <QDir>
#include <QFile>
#include "ImportExport/SampleData/SampleDataImporter.h"
#include "LibraryManager/Models/SettingsParts/Category.h"
#include "LibraryManager/Models/SettingsParts/CategoryRelationship.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseCategories.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseDocumentQueries.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseSettingsParts.h"
#include "LibraryManager/Components/BucketManager/StoreManager.h"
#include "Models/Attachment.h"
#include "Models/Paragraph.h"
#include "Platform/Resources/Bundle.h"
#include "Platform/Values/AttributedString.h"
#include "../Markup/MarkupTestSupport.h"
#include "Modules/Library/LibraryManager/Services/UIDatabase/UIDatabaseQueryTestSupport.h"

using namespace ondrix;

namespace {

// File names without extension, in position order: position 3 is index 2, so "S3" is written to
// Welcome-PersonalSample.json. Reordering the list would move identifiers to other files and
// change the expected priorities.
const QStringList sampleNames{"Welcome-Welcome", "Welcome-BusinessSample", "Welcome-PersonalSample", "Welcome-TechnicalSample"};

// A main bundle in a scratch folder with the sample templates whose
// positions are given (1-based), each with a unique project description
// under its own identifier "S<position>".
class SampleDataImporterTests : public uidatabasetests::UIDatabaseQueryFixture {
protected:
    // The base SetUp runs first because the database used here comes from it. The current main
    // bundle is remembered so that TearDown can put it back.
    void SetUp() override {
        UIDatabaseQueryFixture::SetUp();
        database->awake();
        database->start(false);
        m_previousMain = platform::Bundle::main();
    }
    // The main bundle is shared by the whole process, so without this later tests would look up
    // their resources in this test's folder.
    void TearDown() override {
        platform::Bundle::setMain(m_previousMain);
        UIDatabaseQueryFixture::TearDown();
    }
    // Positions must lie between 1 and 4, as they index sampleNames. A position left out gets no
    // file, which is how a row makes one template impossible to load.
    void writeSamples(const QList<int> &positions) {
        for (const int position : positions) {
            const QString identifier = QStringLiteral("S%1").arg(position);
            // A single arg() call replaces all four "%1" marks, so position 2 gives identifier
            // "S2", the name and title "Sample S2" and a description keyed "S2".
            const QByteArray json = QStringLiteral(R"({"identifier": "%1", "type": "document", "name": "Sample %1",
                "descriptions": {"%1": {"isUnique": true, "title": "Sample %1", "initialSectionDescriptionIdentifiers": ["n"]},
                "n": {"title": "Welcome", "content": "Hello"}}})").arg(identifier).toUtf8();
            testsupport::writtenFile(m_bundle.filePath(sampleNames.at(position - 1) + QStringLiteral(".json")), json);
        }
        platform::Bundle::setMain(platform::Bundle::withResourcePrefix(m_bundle.path()));
    }
    // A hash makes the comparison independent of the order in which relationships are read. A
    // relationship without a document goes in under the empty string, so it spoils the comparison
    // instead of vanishing.
    QHash<QString, float> priorities() {
        QHash<QString, float> result;
        for (const CategoryRelationship &relationship :
             categoryRelationshipsOfCategory(*database, SampleDataImporter::sampleCategoryIdentifier))
            result.insert(relationship.documentIdentifier().value_or(QString()), relationship.priority());
        return result;
    }

    testsupport::ScratchFolder m_bundle;
    platform::Bundle m_previousMain;
};

} // namespace

// One library state and its outcome. The files are 1-based template positions, and expected lists
// just the newly imported documents, not those that were present before.
struct SampleRow {
    const char *name;
    QList<int> files;
    QStringList present;   // already in the library
    // When this is empty the importer is never told about cloud documents at all, rather than
    // being given an empty list.
    QStringList cloud;
    QHash<QString, float> expected;
};

// A class of its own carries the row parameter, so the plain fixture can still be used with
// TEST_F.
class SampleDataImporterPriorityTests : public SampleDataImporterTests, public ::testing::WithParamInterface<SampleRow> {};

TEST_P(SampleDataImporterPriorityTests, missingSamplesGetPrioritiesAfterThePresentOnes) {
    const SampleRow &row = GetParam();
    writeSamples(row.files);
    // A document with nothing but an identifier is enough for the importer to treat that sample as
    // present.
    for (const QString &identifier : row.present) {
        Document project;
        project.setIdentifier(identifier);
        write(project);
    }
    commit();
    SampleDataImporter importer(database);
    if (!row.cloud.isEmpty())
        importer.setCloudDocumentIdentifiers(row.cloud);
    const QString log = markuptests::loggedWhile([&] { importer.importMissingSampleDocuments(); });
    EXPECT_TRUE(importer.samplesWereImported());
    EXPECT_EQ(priorities(), row.expected);
    // The message must appear exactly when a template file was left out, so rows with all four
    // files also prove that it stays away.
    EXPECT_EQ(log.contains(QStringLiteral("Could not load sample data file: ")), row.files.size() < 4);
    // This also holds for the row with the unreadable template: a sample that cannot be loaded
    // does not keep asking for another import.
    EXPECT_FALSE(importer.someSampleDocumentsNeedImporting());
    for (auto it = row.expected.cbegin(); it != row.expected.cend(); ++it)
        EXPECT_TRUE(document(*database, it.key(), DocumentParts::all)) << it.key().toStdString();
}

// Numbering starts after the samples that are not imported. With S1, S2 and S4 present, S3 gets 3
// + 1 = 4; with one sample in the cloud or unreadable, the other three get 2, 3 and 4. The final
// lambda turns each row's name into a test name, so names must be distinct and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Rows, SampleDataImporterPriorityTests,
                         ::testing::Values(SampleRow{"allFourMissing", {1, 2, 3, 4}, {}, {}, {{"S1", 1}, {"S2", 2}, {"S3", 3}, {"S4", 4}}},
                                           SampleRow{"onlyTheThirdMissing", {1, 2, 3, 4}, {"S1", "S2", "S4"}, {}, {{"S3", 4}}},
                                           SampleRow{"oneKnownToTheCloud", {1, 2, 3, 4}, {}, {"S2"}, {{"S1", 2}, {"S3", 3}, {"S4", 4}}},
                                           SampleRow{"theSecondFileUnreadable", {1, 3, 4}, {}, {}, {{"S1", 2}, {"S3", 3}, {"S4", 4}}}),
                         [](const ::testing::TestParamInfo<SampleRow> &info) { return std::string(info.param.name); });

// The first import finds no sample documents, so it writes them and replaces the old category's
// colour and name. The second finds them all and must write nothing.
TEST_F(SampleDataImporterTests, nothingMissingWritesNothingAndAStaleCategoryIsOverwritten) {
    writeSamples({1, 2, 3, 4});
    Category stale(SampleDataImporter::sampleCategoryIdentifier, QStringLiteral("Old name"));
    stale.setColor(QStringLiteral("#000000"));
    database->performAndWaitThrowingError([&] { update(*database, stale); });
    commit();
    SampleDataImporter importer(database);
    importer.importMissingSampleDocuments();
    const std::optional<Category> written = category(*database, SampleDataImporter::sampleCategoryIdentifier);
    ASSERT_TRUE(written);
    EXPECT_EQ(written->color(), QStringLiteral("#43bfbb"));
    EXPECT_NE(written->name(), QStringLiteral("Old name"));

    // With the category gone, any write by the second run would show, because it would bring the
    // category back.
    database->performAndWaitThrowingError([&] { deleteValue(*database, *written); });
    commit();
    // A new importer is used so that its imported flag cannot be left over from the first run.
    SampleDataImporter again(database);
    again.importMissingSampleDocuments();
    EXPECT_FALSE(again.samplesWereImported());
    EXPECT_FALSE(category(*database, SampleDataImporter::sampleCategoryIdentifier));
}

TEST_F(SampleDataImporterTests, theApplicationsOwnSamplesImportWithTheirTextsAndPicture) {
    const platform::Bundle application = platform::Bundle::named(QStringLiteral("Ondrix"));
    platform::Bundle::setMain(application);
    SampleDataImporter importer(database);
    EXPECT_EQ(importer.sampleDocumentIdentifiers(),
              (QStringList{"WelcomeSample-Welcome", "WelcomeSample-Business", "WelcomeSample-Personal", "WelcomeSample-Technical"}));
    // The log may not mention samples in any letter case, so a template that fails to load fails
    // the test here with its message shown.
    const QString log = markuptests::loggedWhile([&] { importer.importMissingSampleDocuments(); });
    EXPECT_FALSE(log.contains(QStringLiteral("sample"), Qt::CaseInsensitive)) << log.toStdString();
    ASSERT_TRUE(importer.samplesWereImported());
    EXPECT_EQ(priorities(), (QHash<QString, float>{{"WelcomeSample-Welcome", 1}, {"WelcomeSample-Business", 2},
                                                   {"WelcomeSample-Personal", 3}, {"WelcomeSample-Technical", 4}}));

    // Every text the templates name is in the table: no key reaches a note.
    const auto isKey = [](const QString &text) { return text.contains(QStringLiteral("welcome.")); };
    // Each attachment is kept with its document's identifier, because the blob lookup below needs
    // that as the store name.
    QList<std::pair<QString, Attachment>> attachments;
    for (const QString &identifier : importer.sampleDocumentIdentifiers()) {
        const std::optional<Document> project = document(*database, identifier, DocumentParts::all);
        ASSERT_TRUE(project) << identifier.toStdString();
        EXPECT_FALSE(isKey(project->title())) << project->title().toStdString();
        ASSERT_FALSE(project->sections().isEmpty()) << identifier.toStdString();
        for (const Section &note : project->sections()) {
            EXPECT_FALSE(isKey(note.title())) << note.title().toStdString();
            EXPECT_FALSE(note.paragraphs().isEmpty()) << note.title().toStdString();
            for (const Paragraph &paragraph : note.paragraphs()) {
                EXPECT_FALSE(isKey(paragraph.contentText().string())) << paragraph.contentText().string().toStdString();
                for (const Attachment &attachment : paragraph.attachments())
                    attachments.append({identifier, attachment});
            }
        }
    }
    ASSERT_EQ(attachments.size(), 1);
    const auto &[store, picture] = attachments.front();
    EXPECT_EQ(store, QStringLiteral("WelcomeSample-Welcome"));
    EXPECT_EQ(picture.name(), QStringLiteral("Welcome picture"));
    const std::optional<QUrl> blob = database->storeManager()->blobURL(store, picture.blobIdentifier());
    ASSERT_TRUE(blob);
    QFile copied(blob->toLocalFile());
    ASSERT_TRUE(copied.open(QIODevice::ReadOnly));
    // Comparing with the bundle's own bytes shows that the picture is copied as it is and not
    // encoded again.
    const std::optional<QByteArray> original = application.data(QStringLiteral("Welcome picture"), QStringLiteral("png"));
    ASSERT_TRUE(original);
    EXPECT_EQ(copied.readAll(), *original);
    EXPECT_TRUE(original->startsWith("\x89PNG\r\n")) << "the attachment is a picture";
}
