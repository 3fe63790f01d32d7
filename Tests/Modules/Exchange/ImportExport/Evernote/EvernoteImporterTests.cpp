// Note-service exports imported into a real library: the public sample
// files, generated faults, naming and progress.
#include <QBuffer>
#include <QCryptographicHash>
#include <QImage>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include "ImportExport/Evernote/EvernoteImporter.h"
#include "ImportExport/Evernote/ENEXState.h"
#include "ImportExport/Evernote/EvernoteSectionConverter.h"
#include "LibraryManager/StagingBlobRepository/StagingBlobRepository.h"
#include "ImportExport/ImportError.h"
#include "LibraryManager/Components/BucketManager/StoreManager.h"
#include "LibraryManager/Models/SettingsParts/Category.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseDocumentQueries.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseImport.h"
#include "Models/InlineMetadata.h"
#include "Models/InlineMetadataText.h"
#include "../ImportExportFixtures.h"
#include "../Markup/MarkupTestSupport.h"
#include "Modules/Library/LibraryManager/Services/UIDatabase/UIDatabaseQueryTestSupport.h"

using namespace ondrix;

namespace {

// Public sample files live beside the checkout (or one level further up for a worktree).
QString enexSamplesFolder() {
    const QString source = qEnvironmentVariable("ONDRIX_TEST_SOURCE_DIR");
    for (const QString &relative : {QStringLiteral("/../shared/validation/enex/samples"),
                                    QStringLiteral("/../../shared/validation/enex/samples")}) {
        // The nearer folder is tried first. If neither exists the result is empty, and the tests
        // that need the samples skip themselves instead of failing.
        if (QDir(source + relative).exists())
            return QDir(source + relative).absolutePath();
    }
    return {};
}

// A file that cannot be opened gives no bytes, so a caller sees it as a mismatch with the bytes or
// digest it expects.
QByteArray fileBytes(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Runs the importer against a working library database, so that tests can read back what was
// stored and not only the products the importer returned.
class EvernoteImporterLibraryTests : public uidatabasetests::UIDatabaseQueryFixture {
protected:
    void SetUp() override {
        // The base set-up goes first, since the calls after it use the database member inherited
        // from there.
        UIDatabaseQueryFixture::SetUp();
        database->awake();
        database->start(false);
    }

    /// A new empty project in the library; its identifier.
    QString newProject() {
        // An import into sections needs a document that already exists, so an empty one is added
        // first. It has no attachments, hence no staging repository in its product. Tests find the
        // document again by the returned identifier.
        Document project;
        add(*database, {ImportProduct{ImportProduct::DocumentContent{project, std::nullopt}, nullptr}}, std::nullopt, nullptr);
        return project.identifier();
    }
};

// Makes a comparison independent of section order while keeping duplicates, so three notes with
// the same name still count as three. The sort is case-sensitive: "Note 2" comes before "plain
// note 2", and expected lists must be written in that order.
QStringList sortedTitles(const QList<Section> &sections) {
    QStringList titles;
    for (const Section &section : sections)
        titles.append(section.title());
    titles.sort();
    return titles;
}

} // namespace

TEST_F(EvernoteImporterLibraryTests, everyPublicSampleImportsOrNamesItsBadNote) {
    const QString folder = enexSamplesFolder();
    if (folder.isEmpty())
        GTEST_SKIP() << "the shared validation material is not beside this checkout";
    // One sample file with all that its import should leave behind. Empty lists are expectations
    // too: no skipped list entry means that no note may be skipped.
    struct Row {
        const char *file;
        QStringList titles;             // sorted
        QStringList skipped;            // fragments naming each skipped note
        QStringList missingResources;   // hashes logged as missing
    };
    // The titles are compared after sorting, so they stand here in sorted order and not in the
    // order of the file. The reminder row keeps the line breaks and tabs around its title, because
    // titles are not trimmed.
    const Row rows[] = {
        {"joplin__ImportTestCorrupt.enex", {"Note 1", "Note 2", "plain note 2"}, {}, {}},
        {"joplin__WithInvalidMime.enex", {"WithInvalidMime"}, {}, {}},
        {"joplin__empty_content.enex", {}, {"\"China and the case for stimulus.\""}, {}},
        {"joplin__empty_resource.enex", {}, {"\"China and the case for stimulus.\""}, {}},
        {"joplin__images_with_and_without_size.enex", {"Dashboard | MassPay"}, {}, {}},
        {"joplin__invalid_date.enex", {"Fruit Tree Assessment"}, {}, {}},
        {"joplin__invalid_html.enex", {}, {"\"DSCN0716.JPG\""}, {}},
        {"joplin__linked_notes.enex", {"Ambiguous note", "Ambiguous note", "Note 1", "Note 2", "Note 3", "Note 4", "Note 5"}, {}, {}},
        {"joplin__resource_filename_with_colons.enex", {"ABOUT"}, {}, {}},
        {"joplin__resource_with_missing_encoding.enex", {"test.json"}, {}, {"ac91cc691d21261b222681dd38c1e4ad"}},
        {"joplin__tasks.enex", {"Here is a simple test"}, {}, {}},
        {"joplin__unescaped_ampersand.enex", {"Note after the bad one"}, {"\"Unescaped ampersand\""}, {}},
        {"yarle__charmapNotebookTest.enex", {"charmap|#^@ globalRegex[@][#]"}, {}, {}},
        {"yarle__test-3NotesWithSameName.enex", {"Github - $4.00", "Github - $4.00", "Github - $4.00"}, {}, {}},
        {"yarle__test-checklist.enex", {"test-checkbox.v10.48"}, {}, {}},
        {"yarle__test-empty-en-todo.enex", {"test-empty-en-todo"}, {}, {}},
        {"yarle__test-encryption.enex", {"Encryption"}, {}, {}},
        {"yarle__test-externalLinkWithPicture.enex", {"Link With Picture"}, {}, {}},
        {"yarle__test-image-dataUrl.enex", {"test - image - dataUrl"}, {}, {}},
        {"yarle__test-invalid-tags.enex", {"invalid-tags"}, {}, {}},
        {"yarle__test-links.enex", {"NoteA", "NoteB"}, {}, {}},
        {"yarle__test-noteWithCodeBlock.enex", {"Note with code block"}, {}, {}},
        {"yarle__test-noteWithPdf.enex", {"test - note with pdf"}, {}, {}},
        {"yarle__test-reminder.enex", {"\n\t\t\treminders title\n\t\t"}, {}, {}},
        {"yarle__test-specialItems.enex", {"special items"}, {}, {}},
        {"yarle__test-sublists-invalid.enex", {"Test note"}, {}, {}},
        {"yarle__test-sublists-valid.enex", {"test - sublists - valid"}, {}, {}},
        {"yarle__test-table.enex", {"table"}, {}, {}},
        {"yarle__test-tana-02.enex", {"Links", "Nested tasks", "Plain text styles", "Table", "Tana note2", "TanaNote1", "Tasks"}, {}, {}},
        {"yarle__test-webclip_simplifiedarticle.enex", {"yarle evernote"}, {}, {}},
    };
    // Captures the 32 lowercase hex digits of a media element's hash. Excluding ">" keeps a match
    // inside one tag, so an element without a hash cannot borrow the one of the next element.
    const QRegularExpression mediaHash(QStringLiteral("<en-media[^>]*hash=\"([0-9a-f]{32})\""));
    for (const Row &row : rows) {
        const QString path = folder + QLatin1Char('/') + QLatin1String(row.file);
        // Each sample gets a project of its own, so sections and attachments of one row cannot
        // satisfy the checks of another.
        const QString project = newProject();
        EvernoteImporter importer;
        QList<ImportProduct> products;
        // The captured log spans both the import and the adding to the library, so a message from
        // either step is found below.
        const QString log = markuptests::loggedWhile([&] {
            products = importer.import(ImportSource::file(QUrl::fromLocalFile(path)), ImportDestination::sections(project));
            add(*database, products, std::nullopt, nullptr);
        });
        // Checks the document as read back from the database, with all its parts, and not the
        // products in memory.
        const std::optional<Document> added = document(*database, project, DocumentParts::all);
        ASSERT_TRUE(added) << row.file;
        EXPECT_EQ(sortedTitles(added->sections()), row.titles) << row.file;
        // Stops the test on a different count, since the loop below uses the row's indexes on the
        // importer's list.
        ASSERT_EQ(importer.skippedNotes().size(), row.skipped.size()) << row.file << " " << importer.skippedNotes().join(u'|').toStdString();
        for (qsizetype index = 0; index < row.skipped.size(); ++index) {
            EXPECT_TRUE(importer.skippedNotes().at(index).contains(row.skipped.at(index))) << row.file;
            // Stricter than the check before it: the fragment must follow the prefix directly, so
            // the message has to begin with the quoted title.
            EXPECT_TRUE(log.contains(QStringLiteral("Skipped note ") + row.skipped.at(index))) << row.file;
        }
        // A missing resource costs only the attachment. The note itself is still expected among
        // the titles of the row.
        for (const QString &hash : row.missingResources)
            EXPECT_TRUE(log.contains(QStringLiteral("missing resource for attachment ") + hash)) << row.file;

        // Every stored attachment holds the bytes its media element names.
        QSet<QString> referenced;
        // The expected hashes come from a plain text search of the sample, independent of the
        // reader and converter under test.
        const QString text = QString::fromUtf8(fileBytes(path));
        for (auto match = mediaHash.globalMatch(text); match.hasNext();)
            referenced.insert(match.next().captured(1));
        for (const Section &section : added->sections())
            for (const Paragraph &paragraph : section.paragraphs())
                for (const Attachment &attachment : paragraph.attachments()) {
                    // Attachments refer to their bytes by blob identifier within a project; the
                    // store turns that pair into a file location. No location means the blob never
                    // reached the library.
                    const std::optional<QUrl> url = database->storeManager()->blobURL(project, attachment.blobIdentifier());
                    ASSERT_TRUE(url) << row.file;
                    const QString digest = QString::fromLatin1(QCryptographicHash::hash(fileBytes(url->toLocalFile()), QCryptographicHash::Md5).toHex());
                    // The check runs in one direction: a stored blob must be named in the sample,
                    // while a hash without a stored blob is no failure here, as the row with a
                    // missing resource needs.
                    EXPECT_TRUE(referenced.contains(digest)) << row.file << " " << digest.toStdString();
                }
    }
}

TEST_F(EvernoteImporterLibraryTests, aPdfAttachmentKeepsTheDigestItsNoteNames) {
    const QString folder = enexSamplesFolder();
    if (folder.isEmpty())
        GTEST_SKIP() << "the shared validation material is not beside this checkout";
    const QString project = newProject();
    EvernoteImporter importer;
    add(*database, importer.import(ImportSource::file(QUrl::fromLocalFile(folder + QStringLiteral("/yarle__test-noteWithPdf.enex"))),
                                   ImportDestination::sections(project)),
        std::nullopt, nullptr);
    const std::optional<Document> added = document(*database, project, DocumentParts::all);
    ASSERT_TRUE(added);
    QStringList digests;
    for (const Section &section : added->sections())
        for (const Paragraph &paragraph : section.paragraphs())
            for (const Attachment &attachment : paragraph.attachments()) {
                const std::optional<QUrl> url = database->storeManager()->blobURL(project, attachment.blobIdentifier());
                ASSERT_TRUE(url);
                // The stored file's extension follows from the resource type and must survive the
                // move into the library.
                EXPECT_TRUE(url->toLocalFile().endsWith(QStringLiteral(".pdf")));
                digests.append(QString::fromLatin1(QCryptographicHash::hash(fileBytes(url->toLocalFile()), QCryptographicHash::Md5).toHex()));
            }
    // Comparing the whole list also proves that the note brought exactly one attachment, neither
    // lost nor doubled.
    EXPECT_EQ(digests, QStringList{QStringLiteral("4b41a3475132bd861b30a878e30aa56a")});
}

namespace {

// Builds an export on a single line. The resource is passed as base64 text, and its hash is taken
// over the decoded bytes, because that is what a media element names. With a resource, each note
// gets the media element and a copy of the same data; without one, both are left out, so no note
// refers to missing data.
QByteArray enexWithNotes(const QList<QByteArray> &titles, const QByteArray &resource = {}) {
    QByteArray notes;
    for (const QByteArray &title : titles)
        notes += "<note><title>" + title + "</title><content><![CDATA[<en-note><div>x</div>" +
                 (resource.isEmpty() ? QByteArray() : "<en-media hash=\"" + QCryptographicHash::hash(QByteArray::fromBase64(resource), QCryptographicHash::Md5).toHex() + "\" type=\"image/png\"/>") +
                 "</en-note>]]></content>" +
                 (resource.isEmpty() ? QByteArray() : "<resource><data encoding=\"base64\">" + resource + "</data><mime>image/png</mime></resource>") +
                 "</note>";
    return "<?xml version=\"1.0\"?><en-export>" + notes + "</en-export>";
}

} // namespace

TEST(EvernoteImporterTests, untitledNotesAreNamedAfterTheFile) {
    const testsupport::ScratchFolder scratch;
    // An empty title would make the reader skip the note, so an untitled note is one that carries
    // the default section title.
    const QByteArray untitled = Section::defaultTitle().toUtf8();
    struct Row {
        QList<QByteArray> titles;
        QStringList expected;
    };
    // Only untitled notes are counted: in the first row they become "Trip 1" and "Trip 2" although
    // "Kept" stands between them. A single untitled note takes the file name without a number, and
    // notes with titles of their own are left alone.
    const Row rows[] = {
        {{untitled, "Kept", untitled}, {"Trip 1", "Kept", "Trip 2"}},
        {{untitled}, {"Trip"}},
        {{"A", "B"}, {"A", "B"}},
    };
    for (const Row &row : rows) {
        // The rows share one path because the expected names come from its base name, "Trip".
        const QString path = testsupport::writtenFile(scratch.filePath(QStringLiteral("Trip.enex")), enexWithNotes(row.titles));
        const QList<ImportProduct> products =
            EvernoteImporter().import(ImportSource::file(QUrl::fromLocalFile(path)), ImportDestination::sections(QStringLiteral("P")));
        QStringList titles;
        for (const ImportProduct &product : products) {
            // Throws if a product holds anything but a section, which fails the test as well. Each
            // product names the target document itself, here an identifier that no library needs
            // to know.
            const auto &content = std::get<ImportProduct::SectionContent>(product.content);
            EXPECT_EQ(content.documentIdentifier, QStringLiteral("P"));
            titles.append(content.section.title());
        }
        EXPECT_EQ(titles, row.expected);
    }
}

TEST(EvernoteImporterTests, supportProgressAndRefusals) {
    const testsupport::ScratchFolder scratch;
    const QString one = testsupport::writtenFile(scratch.filePath(QStringLiteral("one.enex")), enexWithNotes({"A"}));
    const QString two = testsupport::writtenFile(scratch.filePath(QStringLiteral("two.enex")), enexWithNotes({"B", "C"}));
    EvernoteImporter importer;
    importexporttests::ProgressLog progress;
    importer.setProgressHandler(progress.handler());
    const QList<ImportProduct> products = importer.import(
        ImportSource::files({QUrl::fromLocalFile(one), QUrl::fromLocalFile(two)}), ImportDestination::sections(QStringLiteral("P")));
    EXPECT_EQ(products.size(), 3);
    // Each file reports its start and its end as a share of all files: 0/2 and 1/2 for the first,
    // 1/2 and 2/2 for the second. The value in the middle therefore appears twice.
    EXPECT_EQ(progress.reports, (QList<float>{0.0f, 0.5f, 0.5f, 1.0f}));
    // The first and the last product come from different files, yet one import stages all its
    // attachments in a single repository.
    EXPECT_EQ(products.at(0).stagingBlobRepository, products.at(2).stagingBlobRepository);

    EXPECT_EQ(importer.destinationCategories(ImportSource::Category::files), QList{ImportDestination::Category::sections});
    // An empty list is how the importer says that it does not support a combination; import()
    // refuses the same combinations below.
    EXPECT_TRUE(importer.destinationCategories(ImportSource::Category::directory).isEmpty());
    EXPECT_EQ(importer.pathExtensions(ImportSource::Category::file, ImportDestination::Category::sections), QList{PathExtension::evernote});
    EXPECT_TRUE(importer.pathExtensions(ImportSource::Category::file, ImportDestination::Category::documents).isEmpty());

    struct Refusal {
        ImportSource source;
        ImportDestination destination;
        ImportError::Case expected;
    };
    // The first two rows fail on the kind of destination or source, although the paths exist. The
    // third names a file that was never written, and the fourth is readable XML with a foreign
    // root element.
    const Refusal refusals[] = {
        {ImportSource::file(QUrl::fromLocalFile(one)), ImportDestination::documents(std::nullopt), ImportError::Case::unsupportedConfiguration},
        {ImportSource::directory(QUrl::fromLocalFile(scratch.path())), ImportDestination::sections(QStringLiteral("P")), ImportError::Case::unsupportedConfiguration},
        {ImportSource::file(QUrl::fromLocalFile(scratch.filePath(QStringLiteral("none.enex")))), ImportDestination::sections(QStringLiteral("P")), ImportError::Case::fileNotFound},
        {ImportSource::file(QUrl::fromLocalFile(testsupport::writtenFile(scratch.filePath(QStringLiteral("n.enex")), "<html><body>x</body></html>"))),
         ImportDestination::sections(QStringLiteral("P")), ImportError::Case::invalidFormat},
    };
    for (const Refusal &refusal : refusals) {
        // The importer and its progress log are reused, so the reports of the run before must go
        // first.
        progress.reports.clear();
        try {
            (void)importer.import(refusal.source, refusal.destination);
            ADD_FAILURE() << "imported";
        } catch (const ImportError &error) {
            EXPECT_EQ(error.errorCase(), refusal.expected);
        }
        // Progress starts at zero before anything is checked, so even an unsupported configuration
        // reports once. No later value may follow a failure.
        EXPECT_EQ(progress.reports, QList<float>{0.0f});
    }
}

TEST(EvernoteImporterTests, attachmentsAreStagedWithTheirStyle) {
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray png;
    {
        // The inner scope ends the buffer's life before the bytes are used, so png is complete
        // when it goes into the note.
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
    }
    const QByteArray text("plain words");
    ENEXNote note;
    note.title = QStringLiteral("N");
    // The keys are short labels instead of digests, which makes the lookups below readable. The
    // last two resources hold the same bytes under different keys and types, and must still give
    // two attachments.
    note.resources.insert(QStringLiteral("p"), ENEXResource{QStringLiteral("image/png"), png, QStringLiteral("p"), {{QStringLiteral("file-name"), QStringLiteral("a.png")}}});
    note.resources.insert(QStringLiteral("t"), ENEXResource{QStringLiteral("text/plain"), text, QStringLiteral("t"), {}});
    note.resources.insert(QStringLiteral("u"), ENEXResource{QStringLiteral("application/x-unknown-thing"), text, QStringLiteral("u"), {}});
    EvernoteSectionConverter converter;
    const ENMLResources resources = converter.attachments(note);
    ASSERT_EQ(resources.size(), 3);
    struct Row {
        const char *hash;
        Attachment::DisplayStyle style;
        const char *extension;
        std::optional<QString> filename;
    };
    // Images are shown at full width, other types as a thumbnail with details. A type without a
    // known extension gets none, so its stored name is the bare blob identifier. The original
    // filename comes from the metadata only; it is not made up when absent.
    const Row rows[] = {{"p", Attachment::DisplayStyle::fullWidth, ".png", QStringLiteral("a.png")},
                        {"t", Attachment::DisplayStyle::thumbnailWithDetails, ".txt", std::nullopt},
                        {"u", Attachment::DisplayStyle::thumbnailWithDetails, "", std::nullopt}};
    for (const Row &row : rows) {
        // The value is a temporary copy; binding it to a const reference keeps both parts alive to
        // the end of the loop body.
        const auto &[attachment, attachmentText] = resources.value(QLatin1String(row.hash));
        // The text made for an attachment carries its description as an inline attribute, read
        // here at its first position.
        const auto metadata = inlineMetadata(attachmentText, InlineMetadata::AttributeKey::attachment, 0);
        ASSERT_TRUE(metadata) << row.hash;
        const InlineMetadata::AttachmentInfo info = *metadata->attachmentPayload();
        EXPECT_EQ(info.displayStyle(), row.style) << row.hash;
        EXPECT_EQ(info.displaySize(), Attachment::DisplaySize::large);
        EXPECT_FALSE(info.canDisplayFullSize());
        EXPECT_EQ(info.originalFilename(), row.filename);
        // The staged file is named after the blob and not after the original file: "a.png"
        // survives only as originalFilename.
        EXPECT_EQ(info.name(), info.blobIdentifier() + QLatin1String(row.extension)) << row.hash;
        // The attachment and the attribute in the text must point to the same blob, or the text
        // would show something other than what is stored.
        EXPECT_EQ(attachment.blobIdentifier(), info.blobIdentifier());
        // An attachment has an identity of its own, apart from the blob it shows.
        EXPECT_NE(attachment.identifier(), attachment.blobIdentifier());
        // The bytes must already lie in the staging folder under that name, since adding the
        // products to a library takes them from there.
        EXPECT_TRUE(QFile::exists(converter.stagingRepository()->rootDirectoryURL().toLocalFile() + QLatin1Char('/') + info.name()));
    }
}

namespace {

// Wraps each body in a complete note document with its own declaration and doctype, nested in
// CDATA. Titles and bodies are inserted raw, so a title must be valid XML text and a body must not
// contain the end mark of a CDATA block. The resource goes only to the note titled "Big".
QByteArray enexOfBodies(const QList<std::pair<QByteArray, QByteArray>> &titledBodies, const QByteArray &resource = {}) {
    QByteArray notes;
    for (const auto &[title, body] : titledBodies)
        notes += "<note><title>" + title + "</title><content><![CDATA[<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                 "<!DOCTYPE en-note SYSTEM \"http://xml.evernote.com/pub/enml2.dtd\"><en-note>" + body +
                 "</en-note>]]></content>" + (title == "Big" ? resource : QByteArray()) + "</note>\n";
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<en-export application=\"Evernote\" version=\"10\">\n" + notes +
           "</en-export>\n";
}

// Returns the sections in the order of the file, which callers rely on when they pick one by
// index.
QList<Section> importedSections(const QString &path) {
    QList<Section> sections;
    for (const ImportProduct &product :
         EvernoteImporter().import(ImportSource::file(QUrl::fromLocalFile(path)), ImportDestination::sections(QStringLiteral("P"))))
        sections.append(std::get<ImportProduct::SectionContent>(product.content).section);
    return sections;
}

} // namespace

// libxml2 refuses a single text above 10,000,000 bytes unless told otherwise:
// a long pasted text and an attachment past 7.5 MB (its base64 text) are
// such texts.
TEST(EvernoteImporterTests, notesAndAttachmentsPastTenMillionBytesImportWhole) {
    const testsupport::ScratchFolder scratch;
    // Both sizes are chosen to pass the limit: 12,000,000 characters of text, and 8,000,000 bytes
    // that become 10,666,668 characters of base64.
    const QByteArray longText(12'000'000, 'w');
    QByteArray attachmentBytes(8'000'000, '\0');
    // Fills the attachment with a repeatable pattern in place of equal bytes, so lost or moved
    // parts would change the digest. Index 1 gives 7919 >> 3 = 989, stored as its low byte, 221.
    // The product grows to about 63 billion, which needs the 64-bit index.
    for (qsizetype index = 0; index < attachmentBytes.size(); ++index)
        attachmentBytes[index] = char((index * 7919) >> 3);
    const QByteArray digest = QCryptographicHash::hash(attachmentBytes, QCryptographicHash::Md5).toHex();
    const QByteArray resource = "<resource><data encoding=\"base64\">" + attachmentBytes.toBase64() +
                                "</data><mime>application/octet-stream</mime></resource>";
    // The small notes on both sides show that the large one neither ends the reading early nor
    // takes its neighbours with it.
    const QString path = testsupport::writtenFile(
        scratch.filePath(QStringLiteral("big.enex")),
        enexOfBodies({{"Before", "<div>b</div>"},
                      {"Big", "<div>" + longText + "</div><div><en-media hash=\"" + digest + "\" type=\"application/octet-stream\"/></div>"},
                      {"After", "<div>a</div>"}},
                     resource));
    QList<Section> sections;
    const QString log = markuptests::loggedWhile([&] { sections = importedSections(path); });
    // Only the start of the log is printed on failure, since a message could quote the huge text.
    ASSERT_EQ(sortedTitles(sections), (QStringList{"After", "Before", "Big"})) << log.left(2000).toStdString();
    // Taken from the unsorted list, where the file's order puts "Big" second; in the sorted titles
    // above it is last.
    const Section &big = sections.at(1);
    ASSERT_FALSE(big.paragraphs().isEmpty());
    // The long text is the first div and becomes the first paragraph; equal length shows that
    // nothing was cut off or split.
    EXPECT_EQ(big.paragraphs().constFirst().contentText().length(), longText.size());
    QList<Attachment> attachments;
    for (const Paragraph &paragraph : big.paragraphs())
        attachments += paragraph.attachments();
    // The media element stands in the second div, so the attachments of all paragraphs are
    // gathered before counting.
    ASSERT_EQ(attachments.size(), 1);
    EXPECT_FALSE(log.contains(QStringLiteral("missing resource")));
}

TEST(EvernoteImporterTests, linksKeepWebAndMailTargetsAndOtherSchemesStayWords) {
    // Scheme names are matched without regard to case, so the mixed and upper case spellings must
    // behave like the plain ones. The first row also shows that the entity in the href is decoded
    // once: the target holds a bare ampersand.
    const struct {
        const char *href;
        const char *target;   // "" when the words stay without a link
    } cases[] = {
        {"https://example.com/a?b=1&amp;c=2", "https://example.com/a?b=1&c=2"},
        {"http://example.org/", "http://example.org/"},
        {"mailto:someone@example.com", "mailto:someone@example.com"},
        {"javascript:alert(1)", ""},
        {"JavaScript:alert(1)", ""},
        {"VBScript:msgbox(1)", ""},
        {"DATA:text/html;base64,PGI+eDwvYj4=", ""},
        {"file:///etc/passwd", ""},
        {"evernote:///view/1/s1/abc/abc/", ""},
        {"relative/page.html", ""},
    };
    const testsupport::ScratchFolder scratch;
    QList<std::pair<QByteArray, QByteArray>> notes;
    // Each href serves as the title too, which keeps the titles non-empty so that no note is
    // skipped and the section indexes match those of the cases.
    for (const auto &c : cases)
        notes.append({c.href, QByteArray("<div>go <a href=\"") + c.href + "\">there <b>now</b></a> then</div>"});
    const QString path = testsupport::writtenFile(scratch.filePath(QStringLiteral("links.enex")), enexOfBodies(notes));
    const QList<Section> sections = importedSections(path);
    // A skipped note would shift the rest against their cases, so the count is settled before any
    // index is used.
    ASSERT_EQ(sections.size(), qsizetype(std::size(cases)));
    for (qsizetype index = 0; index < sections.size(); ++index) {
        const auto &c = cases[index];
        ASSERT_FALSE(sections.at(index).paragraphs().isEmpty()) << c.href;
        const Paragraph &paragraph = sections.at(index).paragraphs().constFirst();
        // The words are the same whether or not the link is kept; refusing a target must not lose
        // the text inside the element.
        EXPECT_EQ(paragraph.contentText().string(), QStringLiteral("go there now then")) << c.href;
        // Each run is written as its text, "=", and its target. A kept link makes three runs, and
        // the bold word inside it does not split the middle one. Without a link everything is one
        // run with nothing after the sign.
        const QStringList expected = *c.target ? QStringList{"go =", QStringLiteral("there now=") + QLatin1String(c.target), " then="}
                                               : QStringList{"go there now then="};
        EXPECT_EQ(markuptests::linkRuns(paragraph), expected) << c.href;
    }
}

// An import of any size holds one batch at a time: the notes arrive as they
// are read, each batch with a staging folder of its own that the library
// empties and removes before the next, and the notes keep the file's order
// and naming as if read at once.
TEST_F(EvernoteImporterLibraryTests, notesArriveInBatchesAndReachTheLibraryInTheFilesOrder) {
    const testsupport::ScratchFolder scratch;
    const QByteArray untitled = Section::defaultTitle().toUtf8();
    const QByteArray png = QByteArray::fromBase64(
        "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAIAAACQd1PeAAAADElEQVR4nGP4z8AAAAMBAQDJ/pLvAAAAAElFTkSuQmCC");
    // Seven notes with a batch size of 3 make two full batches and a rest of one. The untitled
    // notes are second and fifth, so they fall into different batches.
    const QString path = testsupport::writtenFile(
        scratch.filePath(QStringLiteral("Trip.enex")),
        enexWithNotes({"A", untitled, "C", "D", untitled, "F", "G"}, png.toBase64()));
    const QString project = newProject();
    EvernoteImporter importer;
    // One object takes all batches of the import, so that sections of later batches are added
    // behind those of earlier ones in the same project.
    UIDatabaseImportBatches batches(*database, std::nullopt);
    QList<qsizetype> sizes;
    QList<QString> stagingFolders;
    importer.importInBatches(ImportSource::file(QUrl::fromLocalFile(path)), ImportDestination::sections(project), std::nullopt, 3,
                             [&](QList<ImportProduct> &&products) {
                                 sizes.append(products.size());
                                 // Taken before the batch is added, because the folder is gone
                                 // afterwards. A batch is never empty, so there is a first product
                                 // to ask.
                                 const QString folder = products.constFirst().stagingBlobRepository->rootDirectoryURL().toLocalFile();
                                 for (const ImportProduct &product : products)
                                     EXPECT_EQ(product.stagingBlobRepository->rootDirectoryURL().toLocalFile(), folder);
                                 // A folder seen before would mean that two batches share their
                                 // staging, and the second would then write into a folder the
                                 // library has already removed.
                                 EXPECT_FALSE(stagingFolders.contains(folder));
                                 stagingFolders.append(folder);
                                 batches.add(products);
                                 // The products are still alive here, so the missing folder is the
                                 // library's doing and not the result of the repository going out
                                 // of scope.
                                 EXPECT_FALSE(QDir(folder).exists()) << "the library leaves a batch's staging folder";
                             });
    EXPECT_EQ(sizes, (QList<qsizetype>{3, 3, 1}));

    const std::optional<Document> added = document(*database, project, DocumentParts::all);
    ASSERT_TRUE(added);
    QStringList titles;
    // Titles are collected unsorted this time, because the order of the sections is part of what
    // is checked.
    for (const Section &section : added->sections()) {
        titles.append(section.title());
        QList<Attachment> attachments;
        for (const Paragraph &paragraph : section.paragraphs())
            attachments += paragraph.attachments();
        ASSERT_EQ(attachments.size(), 1) << section.title().toStdString();
        // All notes carry the same image, yet the attachment of each must resolve to a stored file
        // of its project with the full bytes, even though its staging folder no longer exists.
        const std::optional<QUrl> url = database->storeManager()->blobURL(project, attachments.constFirst().blobIdentifier());
        ASSERT_TRUE(url) << section.title().toStdString();
        EXPECT_EQ(fileBytes(url->toLocalFile()), png);
    }
    // The numbering runs on across batches. "Trip 1" sits in the first batch and already has its
    // number, although the second untitled note arrives only with the next one, so the names
    // cannot be decided from a single batch.
    EXPECT_EQ(titles, (QStringList{"A", "Trip 1", "C", "D", "Trip 2", "F", "G"}));
    // Only an import of one note names the project; a last batch of one does not.
    EXPECT_EQ(added->title(), Document::defaultTitle());
}
