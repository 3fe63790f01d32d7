/*
 * Covers two steps of a notes import: a converter that turns the HTML of one note into the
 * paragraphs of a section, and an importer that reads folders from a source and groups their notes
 * into documents. The converter tests reduce a section to short texts and compare lists of them.
 * The importer tests hand in a fake source through a factory, which has to be set before import
 * runs, and then check the products, the progress reports or the error thrown.
 */
#include <gtest/gtest.h>
#include "ImportExport/AppleNotes/AppleNotesImporter.h"
#include "ImportExport/AppleNotes/AppleNotesSectionConverter.h"
#include "ImportExport/AppleNotes/AppleNotesSource.h"
#include "ImportExport/ImportError.h"
#include "Models/Document.h"
#include "Models/InlineStyle.h"
#include "Models/Paragraph.h"
#include "Models/Section.h"
#include "../ImportExportFixtures.h"
#include "../Markup/MarkupTestSupport.h"

using namespace ondrix;

namespace {

class FakeAppleNotesSource : public AppleNotesSource {
public:
    // With vanishAfter at n, folders from index n on read as missing although folderCount still
    // counts them. The default of -1 turns this off.
    explicit FakeAppleNotesSource(QList<Folder> folders, qsizetype vanishAfter = -1)
        : m_folders(std::move(folders)), m_vanishAfter(vanishAfter) {}
    qsizetype folderCount() override { return m_folders.size(); }
    std::optional<Folder> folder(qsizetype index) override {
        if (m_vanishAfter >= 0 && index >= m_vanishAfter)
            return std::nullopt;
        return index < m_folders.size() ? std::optional(m_folders.at(index)) : std::nullopt;
    }

private:
    QList<Folder> m_folders;
    qsizetype m_vanishAfter;
};

// Notes are named n0, n1 and so on, so a section's title tells which place its note had in the
// folder.
AppleNotesSource::Folder notesFolder(const QString &name, int count) {
    AppleNotesSource::Folder folder{name, {}};
    for (int index = 0; index < count; ++index)
        folder.notes.append({QStringLiteral("n%1").arg(index), QStringLiteral("<div>text %1</div>").arg(index)});
    return folder;
}

void readFrom(AppleNotesImporter &importer, QList<AppleNotesSource::Folder> folders) {
    // The closure keeps its own copy of the folders, so the argument need not outlive this call
    // and each source starts with the full list.
    importer.setSourceFactory([=](const QString &) { return std::make_unique<FakeAppleNotesSource>(folders); });
}

QString appleNotesStyleName(const ParagraphStyle &style) {
    // Indentation, heading level and list properties are dereferenced only under the case they
    // belong to.
    switch (style.styleCase()) {
    case ParagraphStyle::Case::body: return QStringLiteral("body%1").arg(*style.indentationLevel());
    case ParagraphStyle::Case::heading: return QStringLiteral("h%1").arg(rawValue(*style.headingLevel()));
    case ParagraphStyle::Case::list:
        // A list style other than numbered reads as a bullet, so the summary cannot tell such
        // styles apart.
        return (style.listProperties()->listStyle == ListStyle::numbered ? QStringLiteral("number%1") : QStringLiteral("bullet%1"))
            .arg(style.listProperties()->level);
    default: return QStringLiteral("other");
    }
}

// Gives one line for each paragraph, with style and text joined by a colon: item "b" of a list
// inside a list becomes "bullet1:b".
QStringList appleNotesSummary(const Section &section) {
    QStringList lines;
    for (const Paragraph &paragraph : section.paragraphs())
        lines.append(appleNotesStyleName(paragraph.paragraphStyle()) + QLatin1Char(':') + paragraph.contentText().string());
    return lines;
}

} // namespace

TEST(AppleNotesSectionConverterTests, paragraphsFromNoteHTML) {
    struct Row {
        const char *name;
        QString html;
        QStringList expected;
    };
    // A list level is the number of enclosing list elements less one: "b" sits inside two and gets
    // level 1, and the separate list after it starts at 0 again. A tab at the start of a paragraph
    // is removed and raises the indentation, while one inside the text stays.
    const Row rows[] = {
        {"a div holding only a line break makes nothing", "<div>a</div><div><br></div><div>b</div>", {"body0:a", "body0:b"}},
        {"headings", "<h1>Big</h1><h2>Small</h2><div>text</div>", {"h1:Big", "h2:Small", "body0:text"}},
        {"lists nest by depth", "<ul><li>a</li><ul><li>b</li></ul></ul><ol><li>c</li></ol>", {"bullet0:a", "bullet1:b", "number0:c"}},
        {"a leading tab indents", "<div>\tindented</div><div>mid\tdle</div>", {"body1:indented", "body0:mid\tdle"}},
        {"unknown elements keep their text", "<div><span>in</span> span</div>", {"body0:in span"}},
        {"nested paragraph elements give each paragraph once",
         "<div>before<h1>Title</h1>after</div>", {"body0:before", "h1:Title", "body0:after"}},
    };
    for (const Row &row : rows) {
        // A new converter for each row keeps the rows apart; reuse has its own test below.
        AppleNotesSectionConverter converter;
        EXPECT_EQ(appleNotesSummary(converter.convert(row.html)), row.expected) << row.name;
    }
}

TEST(AppleNotesSectionConverterTests, inlineStylesCoverTheirElementOnly) {
    AppleNotesSectionConverter converter;
    const Section section = converter.convert(QStringLiteral("<div>one <b>two</b> three <i>four</i><tt>five</tt></div>"));
    ASSERT_EQ(section.paragraphs().size(), 1);
    const platform::AttributedString text = section.paragraphs().constFirst().contentText();
    EXPECT_EQ(text.string(), QStringLiteral("one two three fourfive"));
    // Positions count characters of the joined text: "two" covers 4 to 6, "four" 14 to 17 and
    // "five" 18 to 21.
    const auto styled = [&](InlineStyle style, qsizetype at) { return text.attribute(rawValue(style), at).toBool(); };
    EXPECT_FALSE(styled(InlineStyle::bold, 2));
    EXPECT_TRUE(styled(InlineStyle::bold, 4));
    EXPECT_FALSE(styled(InlineStyle::bold, 8));
    EXPECT_TRUE(styled(InlineStyle::italic, 14));
    // Position 18 comes right after "four", so italic has to end exactly where its element does.
    EXPECT_FALSE(styled(InlineStyle::italic, 18));
    EXPECT_TRUE(styled(InlineStyle::fixedWidth, 18));
}

TEST(AppleNotesSectionConverterTests, nothingOfOneNoteShapesTheNext) {
    // Used for all three notes. The first one leaves two numbered lists and a bold element open,
    // which is the state that must not carry over.
    AppleNotesSectionConverter converter;
    (void)converter.convert(QStringLiteral("<ol><ol><li>deep<b>open"));
    // With the old lists still open this item would be numbered and deeper. An item outside a list
    // counts as a bullet at level 0.
    EXPECT_EQ(appleNotesSummary(converter.convert(QStringLiteral("<li>item</li><div>plain</div>"))),
              (QStringList{"bullet0:item", "body0:plain"}));
    const Section section = converter.convert(QStringLiteral("<div>x</div>"));
    EXPECT_FALSE(section.paragraphs().constFirst().contentText().attribute(rawValue(InlineStyle::bold), 0).toBool());
}

TEST(AppleNotesImporterTests, foldersBecomeProjectsOfAtMostTwentyNotes) {
    struct Row {
        int notes;
        QStringList titles;
        QList<qsizetype> sizes;
    };
    // A folder of 20 notes fits into one document and keeps its plain name. With 21 it splits into
    // 20 and 1, and the titles are numbered from 1. An empty folder gives no product.
    const Row rows[] = {{20, {"Work"}, {20}}, {21, {"Work 1", "Work 2"}, {20, 1}}, {41, {"Work 1", "Work 2", "Work 3"}, {20, 20, 1}}, {0, {}, {}}};
    for (const Row &row : rows) {
        AppleNotesImporter importer;
        readFrom(importer, {notesFolder(QStringLiteral("Work"), row.notes)});
        const QList<ImportProduct> products =
            importer.import(ImportSource::application(AppleNotesImporter::bundleIdentifier), ImportDestination::documents(QStringLiteral("C")));
        QStringList titles;
        QList<qsizetype> sizes;
        for (const ImportProduct &product : products) {
            // Throws if the product holds another kind of content, so this line also checks that
            // each product is a document.
            const auto &content = std::get<ImportProduct::DocumentContent>(product.content);
            titles.append(content.document.title());
            sizes.append(content.document.sections().size());
            // The "C" given with the destination is not expected in the product; the importer
            // leaves this field unset.
            EXPECT_FALSE(content.categoryIdentifier);
            // The title was appended above, so the list's size less one is the index of this
            // product. The second product therefore starts with note 20 * (2 - 1), which is "n20".
            EXPECT_EQ(content.document.sections().constFirst().title(), QStringLiteral("n%1").arg(20 * (titles.size() - 1)));
        }
        EXPECT_EQ(titles, row.titles) << row.notes;
        EXPECT_EQ(sizes, row.sizes) << row.notes;
    }
}

TEST(AppleNotesImporterTests, progressMovesThroughEachFoldersThird) {
    AppleNotesImporter importer;
    readFrom(importer, {notesFolder(QStringLiteral("A"), 25), notesFolder(QStringLiteral("B"), 3), notesFolder(QStringLiteral("C"), 0)});
    importexporttests::ProgressLog progress;
    importer.setProgressHandler(progress.handler());
    (void)importer.import(ImportSource::application(AppleNotesImporter::bundleIdentifier), ImportDestination::documents(std::nullopt));
    // Each of the three folders owns a third. "A" has 25 notes in parts of 20 and 5, so it reports
    // 0, then 20/25 of a third, which is 20/75, then 25/75. "B" goes from 1/3 to 2/3 in one part.
    // "C" is empty, yet its third is still passed through to 1.
    const QList<float> expected{0.0f, 20.0f / 75, 25.0f / 75, 1.0f / 3, 2.0f / 3, 2.0f / 3, 1.0f, 1.0f};
    ASSERT_EQ(progress.reports.size(), expected.size());
    for (qsizetype index = 0; index < expected.size(); ++index)
        EXPECT_NEAR(progress.reports.at(index), expected.at(index), 1e-6) << index;
}

TEST(AppleNotesImporterTests, refusalsEndTheImport) {
    struct Row {
        const char *name;
        AppleNotesImporter::SourceFactory factory;
        ImportSource source;
        ImportDestination destination;
        ImportError::Case expected;
    };
    // A value of 1 lets folder "A" be read and fails at "B". With -1 the source works, so the last
    // two rows can be refused only for their source or destination.
    const auto fake = [](qsizetype vanishAfter) {
        return [vanishAfter](const QString &) {
            return std::make_unique<FakeAppleNotesSource>(QList{notesFolder(QStringLiteral("A"), 1), notesFolder(QStringLiteral("B"), 1)}, vanishAfter);
        };
    };
    const Row rows[] = {
        {"this system has no notes application", nullptr, ImportSource::application(AppleNotesImporter::bundleIdentifier),
         ImportDestination::documents(std::nullopt), ImportError::Case::applicationUnavailable},
        {"a folder vanished while reading", fake(1), ImportSource::application(AppleNotesImporter::bundleIdentifier),
         ImportDestination::documents(std::nullopt), ImportError::Case::dataConversionFailure},
        {"a file source", fake(-1), ImportSource::file(QUrl::fromLocalFile(QStringLiteral("/tmp/x"))),
         ImportDestination::documents(std::nullopt), ImportError::Case::unsupportedConfiguration},
        {"into a project", fake(-1), ImportSource::application(AppleNotesImporter::bundleIdentifier),
         ImportDestination::sections(QStringLiteral("P")), ImportError::Case::unsupportedConfiguration},
    };
    for (const Row &row : rows) {
        AppleNotesImporter importer;
        // The first row sets no factory, so the importer is left with its own default, which has
        // to report the application as unavailable.
        if (row.factory)
            importer.setSourceFactory(row.factory);
        importexporttests::ProgressLog progress;
        importer.setProgressHandler(progress.handler());
        try {
            (void)importer.import(row.source, row.destination);
            // Reached only if import returned without throwing.
            ADD_FAILURE() << row.name;
        } catch (const ImportError &error) {
            EXPECT_EQ(error.errorCase(), row.expected) << row.name;
            if (row.expected == ImportError::Case::applicationUnavailable) {
                EXPECT_EQ(error.text(), QStringLiteral("com.apple.notes"));
            }
        }
        // An import may report some progress before it fails, as when the second folder is
        // missing, but it must not report completion.
        EXPECT_FALSE(progress.reports.contains(1.0f)) << row.name;
    }
    AppleNotesImporter importer;
    // What the importer offers has to agree with the refusals above: documents are the one
    // destination for an application, and files are not taken at all.
    EXPECT_EQ(importer.destinationCategories(ImportSource::Category::application), QList{ImportDestination::Category::documents});
    EXPECT_TRUE(importer.destinationCategories(ImportSource::Category::file).isEmpty());
    EXPECT_TRUE(importer.allPathExtensions().isEmpty());
}
