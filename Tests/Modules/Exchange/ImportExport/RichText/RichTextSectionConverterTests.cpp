/*
 * Checks how notes turn into attributed text and then into RTF, packages or Word data. A note
 * becomes a title line and its body, a list adds separators and an optional footer, widgets are
 * replaced by a ruled line or table cells, and attachments are dropped, kept or turned into
 * embedded files. The converter finds attachment files through the blob repository set on the
 * shared style sheet, so a test sets that repository before it applies the embedded presentation.
 * The changes to widgets and attachments are made in place on the text passed in.
 */
#include <QDir>
#include <QFile>
#include <QUrl>
#include <gtest/gtest.h>
#include "ImportExport/RichText/RichTextSectionConverter.h"
#include "ImportExport/RichText/TableWidgetModelToRichTextConverter.h"
#include "ImportExport/Word/WordSectionConverter.h"
#include "Models/InlineMetadata.h"
#include "Models/InlineMetadataText.h"
#include "Models/Paragraph.h"
#include "Models/ParagraphStyle.h"
#include "Models/Section.h"
#include "Models/SectionDateTexts.h"
#include "Modules/Library/LibraryManager/LibraryTestSupport.h"
#include "Modules/NoteText/TextTransformation/ScreenStyleSheets/ScreenStyleSheetDouble.h"
#include "Platform/Images/Image.h"
#include "Platform/Images/ImageReading.h"
#include "Platform/TextStyles/Color.h"
#include "Platform/TextStyles/FileTextAttachment.h"
#include "Platform/TextStyles/RichTextReader.h"
#include "Platform/TextStyles/RichTextWriter.h"
#include "Platform/TextStyles/TextAttributeName.h"
#include "Platform/TextStyles/TextParagraphStyle.h"
#include "Platform/TextStyles/TextTableCell.h"
#include "Platform/Values/AttributedString.h"
#include "Support/TestSupport.h"
#include "Tables/TableCellModel.h"
#include "Tables/TableWidgetModel.h"
#include "TextTransformation/Widgets/TextViewWidgetModel.h"

using namespace ondrix;
using platform::AttributedString;
using platform::MutableAttributedString;
namespace names = platform::TextAttributeName;

namespace {

const QString tabs12 = QString(12, QLatin1Char('\t'));
// The rule as plain text: a newline, a no-break space, twelve tabs, a no-break space and a
// newline, 16 characters in all.
const QString ruleText = QStringLiteral("\n\u00A0") + tabs12 + QStringLiteral("\u00A0\n");

Section richTextNote(const QString &title, const QString &body, SectionType type = SectionType::regular,
                     SectionStatus status = SectionStatus()) {
    Section section;
    section.setTitle(title);
    section.setType(type);
    section.setStatus(status);
    section.setParagraphs({Paragraph::withText(AttributedString(body), ParagraphStyle())});
    return section;
}

/// Blob identifiers to files of a scratch folder.
class FolderBlobRepository final : public ReadableBlobRepository {
public:
    explicit FolderBlobRepository(QString folder) : m_folder(std::move(folder)) {}
    std::optional<QUrl> fileURL(const QString &forBlobIdentifiedBy) override {
        const QString path = m_folder + QLatin1Char('/') + forBlobIdentifiedBy;
        // A missing file gives no URL, which is how the attachment test gets a blob that can't be
        // found.
        if (!QFile::exists(path))
            return std::nullopt;
        return QUrl::fromLocalFile(path);
    }

private:
    QString m_folder;
};

/// An attachment as the body shows it: one attachment character carrying the metadata.
AttributedString attachmentRun(const QString &blob, const QString &name, const std::optional<QString> &originalFilename) {
    // The run is one character long, so each attachment moves the text offsets in the tests by
    // exactly one.
    MutableAttributedString run(platform::attributedStringWithAttachment(std::make_shared<platform::TextAttachment>()));
    // The blob name serves as both identifiers, and it is also the file name FolderBlobRepository
    // looks up.
    const InlineMetadata::AttachmentInfo info(blob, blob, name, std::nullopt, Attachment::DisplayStyle::thumbnail,
                                             Attachment::DisplaySize::medium, false, originalFilename, 0);
    // The metadata has to lie on the attachment character itself, since that is the character the
    // converter replaces or removes.
    addInlineMetadata(run, InlineMetadata::attachment(info), run.wholeRange());
    return run;
}

// Cells are added row by row, and each text names its place: r1c2 is the second row and third
// column. The font of 13 points differs from the title's 19 and the date's 12, so a test can tell
// that a cell kept its own.
TableWidgetModel twoByThreeTable() {
    QList<TableCellModel> cells;
    // Indexed by column, so both rows share the same alignments and r1c1 is centred.
    const TableTextAlignment alignments[] = {TableTextAlignment::left, TableTextAlignment::center, TableTextAlignment::right};
    for (qint64 row = 0; row < 2; ++row)
        for (qint64 column = 0; column < 3; ++column)
            cells.append(TableCellModel(QStringLiteral("C%1%2").arg(row).arg(column), QStringLiteral("T"),
                                        QStringLiteral("R%1").arg(row), QStringLiteral("K%1").arg(column),
                                        alignments[column], TableCellLocation{row, column},
                                        AttributedString(QStringLiteral("r%1c%2").arg(row).arg(column),
                                                         {{names::font, QVariant::fromValue(platform::Font(QStringLiteral("Lato"), 13))}})));
    return TableWidgetModel(QStringLiteral("T"), cells);
}

class RichTextSectionConverterTests : public ::testing::Test {
protected:
    librarytests::ScratchDefaults defaults;
    std::shared_ptr<transformertest::RichTextStyleSheetDouble> styleSheet =
        std::make_shared<transformertest::RichTextStyleSheetDouble>();
    // Converter and tests hold the same style sheet object, so a repository set on it later
    // reaches the converter as well. The member must stay below styleSheet, because members are
    // initialised in the order they are declared.
    RichTextSectionConverter converter{styleSheet, RichTextAttachmentPresentation::excluded};
};

} // namespace

TEST_F(RichTextSectionConverterTests, TitleLineShowsStatusTitleAndDate) {
    Section dated = richTextNote(QStringLiteral("Plan"), QStringLiteral("Body"), SectionType::onTheOndrix);
    // Start and end lie 3600 seconds apart, so the note spans one hour.
    dated.setStartDate(platform::Date::withTimeIntervalSinceReferenceDate(800000000));
    dated.setEndDate(platform::Date::withTimeIntervalSinceReferenceDate(800003600));
    // The expected date comes from absoluteDateString itself, so the test fixes where the date
    // stands and not how it is written.
    const struct {
        const char *name;
        Section section;
        QString expected;
    } cases[] = {
        {"completed beats the type", richTextNote("Done", "Body", SectionType::onTheOndrix, SectionStatus::completed),
         QStringLiteral("\u2713 Done\nBody")},
        {"a note of the day", richTextNote("Day", "Body", SectionType::onTheOndrix), QStringLiteral("\u25CF Day\nBody")},
        {"a regular note", richTextNote("Idea", "Body"), QStringLiteral("\u25CB Idea\nBody")},
        {"a dated note has its date after a tab", dated,
         QStringLiteral("\u25CF Plan\t") + absoluteDateString(dated) + QStringLiteral("\nBody")},
    };
    for (const auto &c : cases) {
        const AttributedString text = converter.convert(c.section);
        EXPECT_EQ(text.string(), c.expected) << c.name;
        // Marker in orange, title in the title attributes, the line's two tab stops.
        EXPECT_EQ(text.attribute(names::foregroundColor, 0).value<platform::Color>(),
                  platform::Color::deviceRGB(1.0, 0.71, 0.0))
            << c.name;
        // The marker is at offset 0 and a space at 1, so offset 2 is the first character of the
        // title.
        EXPECT_EQ(text.attribute(names::font, 2).value<platform::Font>().pointSize(), 19) << c.name;
        const auto style = text.attribute(names::paragraphStyle, 2).value<platform::TextParagraphStyle>();
        EXPECT_EQ(style.tabStops, (QList<platform::TextTab>{{platform::TextAlignment::left, 0},
                                                            {platform::TextAlignment::right, 450}}))
            << c.name;
        // The first newline is the one that closes the title line, since the title comes before
        // the body.
        const qsizetype newline = text.string().indexOf(QLatin1Char('\n'));
        EXPECT_TRUE(text.attributes(newline).isEmpty()) << c.name << ": the line ends with a bare newline";
    }
    // The date starts one character after the tab and has its own smaller font, 12 points against
    // 19 for the title.
    const qsizetype tab = converter.convert(dated).string().indexOf(QLatin1Char('\t'));
    EXPECT_EQ(converter.convert(dated).attribute(names::font, tab + 1).value<platform::Font>().pointSize(), 12);

    // Without the title line its newline goes too, so the text starts directly with the body.
    converter.setIncludeSectionTitleAndDate(false);
    EXPECT_EQ(converter.convert(dated).string(), QStringLiteral("Body"));
}

TEST_F(RichTextSectionConverterTests, NotesAreSeparatedAndTheFooterEndsTheList) {
    const QList<Section> two{richTextNote("A", "a"), richTextNote("B", "b")};
    const QString footer = QStringLiteral("Made with Ondrix. Get it for free at ondrix.app\n\n");
    // The list form puts two newlines after each note and one more between notes, which makes
    // three between a and the marker of B.
    EXPECT_EQ(converter.convert(two).string(), QStringLiteral("\u25CB A\na\n\n\n\u25CB B\nb\n\n"));
    // With no notes there is no separator either, so the result is empty and not a pair of
    // newlines.
    EXPECT_EQ(converter.convert(QList<Section>()).string(), QString());
    // A single note's data goes through the list form: separator included.
    EXPECT_EQ(platform::plainTextOfRichTextDocument(converter.data(two.first())), QStringLiteral("\u25CB A\na\n\n"));

    converter.setIncludeAdvertisement(true);
    EXPECT_EQ(converter.convert(two).string(), QStringLiteral("\u25CB A\na\n\n\n\u25CB B\nb\n\n") + footer);
    // The footer doesn't depend on there being notes: an empty list still gets it.
    EXPECT_EQ(converter.convert(QList<Section>()).string(), footer);
    EXPECT_EQ(converter.convert(two.first()).string(), QStringLiteral("\u25CB A\na")) << "one note's text has neither";
    const AttributedString withFooter = converter.convert(QList<Section>());
    // The text made from an empty list is exactly the footer, so an offset found in the footer
    // string is valid in the converted text.
    const qsizetype host = footer.indexOf(QStringLiteral("ondrix.app"));
    EXPECT_EQ(withFooter.attribute(names::link, host).toString(), QStringLiteral("https://ondrix.app"));
    // The data of one note takes the list form, so it carries the footer that the converted text
    // of the same note lacks.
    EXPECT_EQ(platform::plainTextOfRichTextDocument(converter.data(two.first())), QStringLiteral("\u25CB A\na\n\n") + footer);
}

TEST_F(RichTextSectionConverterTests, RulesAndTablesBecomeTextFromTheLastWidgetBack) {
    // As view text shows them: each widget is a paragraph of its own.
    MutableAttributedString body(QStringLiteral("a\n"));
    // No newline is part of the widget itself; the ones around it come from the neighbouring
    // pieces and have to survive the conversion.
    body.append(widgetAttributedString(TextViewWidgetType::horizontalRule, HorizontalRuleWidgetModel()));
    body.append(AttributedString(QStringLiteral("\nb\n")));
    body.append(widgetAttributedString(TextViewWidgetType::table, twoByThreeTable()));
    body.append(AttributedString(QStringLiteral("\nc")));
    // Each replacement changes the length: the rule becomes 16 characters and the table 30, six
    // cells of four characters and a newline. An offset found beforehand stays right only while
    // nothing in front of it has been replaced, hence the order from the back.
    converter.convertWidgets(body);
    const QString string = body.string();
    ASSERT_TRUE(string.startsWith(QStringLiteral("a\n") + ruleText + QStringLiteral("\nb\n"))) << string.toStdString();
    EXPECT_EQ(ruleText.size(), 16);
    // The tabs between the no-break spaces are struck through in the rule colour.
    EXPECT_EQ(body.attribute(names::strikethroughStyle, 4).toInt(), 1);
    EXPECT_EQ(body.attribute(names::foregroundColor, 4).value<platform::Color>(), styleSheet->horizontalRuleColor());
    // Only the inside of the rule is struck through; offset 2 is its leading newline and has no
    // such attribute.
    EXPECT_FALSE(body.attribute(names::strikethroughStyle, 2).isValid());
    // Each cell ends in a newline of its own, so the newline that followed the widget leaves an
    // empty line before c.
    EXPECT_TRUE(string.endsWith(QStringLiteral("b\nr0c0\nr0c1\nr0c2\nr1c0\nr1c1\nr1c2\n\nc")));
    // The generated table HTML holds a placeholder for each cell, and none may be left once the
    // real cell text is in.
    EXPECT_FALSE(string.contains(QStringLiteral("PLACEHOLDER")));
    // U+FFFC is the character that stands for an attachment in text, so this shows that no widget
    // character is left.
    EXPECT_FALSE(string.contains(QChar(0xFFFC)));

    // Each cell keeps its font and takes its place and alignment.
    const qsizetype cell = string.indexOf(QStringLiteral("r1c1"));
    // The size comes from the cell's own attributed text, not from the generated HTML.
    EXPECT_EQ(body.attribute(names::font, cell).value<platform::Font>().pointSize(), 13);
    const auto place = body.attribute(names::tableCell, cell).value<platform::TextTableCell>();
    EXPECT_EQ(place.row, 1);
    EXPECT_EQ(place.column, 1);
    // Matches the width that the HTML test below finds in each cell's style.
    EXPECT_EQ(place.width, 100);
    // Column 1 is the centred one in twoByThreeTable.
    EXPECT_EQ(body.attribute(names::paragraphStyle, cell).value<platform::TextParagraphStyle>().alignment,
              platform::TextAlignment::center);
    // Written as RTF, the cells come back in rows and columns.
    const std::optional<QString> read = platform::plainTextOfRichTextDocument(platform::richTextDocument(body));
    ASSERT_TRUE(read);
    // When read back, a tab ends each cell and a newline ends each row, so a row of three cells
    // has three tabs. The second newline before c is the one that followed the widget.
    EXPECT_TRUE(read->endsWith(QStringLiteral("\nb\nr0c0\tr0c1\tr0c2\t\nr1c0\tr1c1\tr1c2\t\n\nc"))) << read->toStdString();
}

TEST(TableWidgetModelToRichTextConverterTests, GeneratedHTMLHasOneCellPerLocation) {
    const TableWidgetModelToRichTextConverter tables(100, std::make_shared<transformertest::RichTextStyleSheetDouble>());
    // Pins the length of the fixed head. The next check builds its expectation from htmlHead
    // itself and would not notice a change there.
    EXPECT_EQ(TableWidgetModelToRichTextConverter::htmlHead().size(), 408);
    // The HTML has a placeholder numbered by row and column where the cell text belongs, running
    // from 0_0 to 1_2 for this table.
    const QString html = tables.html(twoByThreeTable());
    EXPECT_TRUE(html.startsWith(TableWidgetModelToRichTextConverter::htmlHead() + QStringLiteral("<tr>\n<td style=\"text-align: left; width=100px;\">ONDRIX_CELL_TEXT_PLACEHOLDER_0_0</td><td style=\"text-align: center;")))
        << html.toStdString();
    EXPECT_TRUE(html.endsWith(QStringLiteral("ONDRIX_CELL_TEXT_PLACEHOLDER_1_2</td>\n</tr>\n</tbody>\n</table>\n</body></html>")));
    EXPECT_EQ(html.count(QStringLiteral("<tr>")), 2);
    // Two rows of three cells, each with the width given to the constructor.
    EXPECT_EQ(html.count(QStringLiteral("width=100px;")), 6);
    // Two rows meet in one place only, so the closing and opening tags touch exactly once.
    EXPECT_EQ(html.count(QStringLiteral("</tr><tr>")), 1) << "rows follow each other without separator";
}

TEST_F(RichTextSectionConverterTests, AttachmentsAreLeftOutEmbeddedOrKept) {
    testsupport::ScratchFolder scratch;
    // Larger than the embedded form: 4000 by 3000 must come out as 800 by 600, a fifth of each
    // side with the ratio kept.
    const std::optional<QByteArray> png = platform::Image::filled(4000, 3000, 0x3366CC).pngData();
    ASSERT_TRUE(png);
    ASSERT_FALSE(testsupport::writtenFile(scratch.filePath(QStringLiteral("IMG")), *png).isEmpty());
    // A hex escape takes in every hex digit that follows; z isn't one, so the escape ends there
    // and the letters stay text.
    ASSERT_FALSE(testsupport::writtenFile(scratch.filePath(QStringLiteral("ZIP")), "PK\x03\x04zip").isEmpty());
    ASSERT_FALSE(testsupport::writtenFile(scratch.filePath(QStringLiteral("TXT")), "text").isEmpty());
    // This owner has to outlive the conversions, because the style sheet gives its repository out
    // as a weak pointer.
    const auto repository = std::make_shared<FolderBlobRepository>(scratch.path());
    styleSheet->setReadableBlobRepository(repository);

    // Builds a new text on each call, since applying a presentation changes the text in place. The
    // offsets are a at 0, IMG at 1, ZIP at 2, TXT at 3, GONE at 4 and z at 5.
    const auto body = [] {
        MutableAttributedString text(QStringLiteral("a"));
        text.append(attachmentRun(QStringLiteral("IMG"), QStringLiteral("Photo"), QStringLiteral("photo.png")));
        text.append(attachmentRun(QStringLiteral("ZIP"), QStringLiteral("Archive"), QStringLiteral("archive.zip")));
        text.append(attachmentRun(QStringLiteral("TXT"), QStringLiteral("Notes"), std::nullopt));
        text.append(attachmentRun(QStringLiteral("GONE"), QStringLiteral("Missing"), QStringLiteral("gone.pdf")));
        text.append(AttributedString(QStringLiteral("z")));
        return text;
    };

    MutableAttributedString excluded = body();
    converter.applyAttachmentPresentation(excluded);
    // All four attachment characters go, including the one whose blob doesn't exist.
    EXPECT_EQ(excluded.string(), QStringLiteral("az"));
    EXPECT_EQ(converter.documentAttributes().documentType, RichTextDocumentType::rtf);

    converter.setAttachmentPresentation(RichTextAttachmentPresentation::screen);
    MutableAttributedString screen = body();
    converter.applyAttachmentPresentation(screen);
    EXPECT_EQ(screen.string(), body().string());
    // The character and its attachment stay, but no file is attached to it, unlike in the embedded
    // form below.
    EXPECT_FALSE(std::dynamic_pointer_cast<platform::FileTextAttachment>(
        platform::textAttachment(screen.attribute(names::attachment, 1))));
    // The document type follows the presentation alone: it is a package type here although no file
    // was embedded.
    EXPECT_EQ(converter.documentAttributes().documentType, RichTextDocumentType::rtfd);

    converter.setAttachmentPresentation(RichTextAttachmentPresentation::embedded);
    EXPECT_EQ(converter.documentAttributes().documentType, RichTextDocumentType::rtfd);
    MutableAttributedString embedded = body();
    converter.applyAttachmentPresentation(embedded);
    // The offsets used below are valid only if embedding swaps each attachment character for
    // exactly one other.
    ASSERT_EQ(embedded.string(), body().string());
    const auto fileAt = [&](qsizetype at) {
        return std::dynamic_pointer_cast<platform::FileTextAttachment>(
            platform::textAttachment(embedded.attribute(names::attachment, at)));
    };
    const auto photo = fileAt(1);
    ASSERT_TRUE(photo);
    // The name is the attachment's own, and the ending follows the new contents: photo.png was
    // encoded again as JPEG.
    EXPECT_EQ(photo->preferredFilename(), QStringLiteral("Photo.jpeg"));
    // The embedded bytes are decoded again, so the size checked is that of the stored picture and
    // not a display size.
    const std::optional<platform::Image> scaled = platform::imageWithData(photo->contents());
    ASSERT_TRUE(scaled);
    EXPECT_EQ(scaled->width(), 800);
    EXPECT_EQ(scaled->height(), 600);
    EXPECT_TRUE(photo->contents().startsWith("\xFF\xD8")) << "JPEG";
    ASSERT_TRUE(fileAt(2));
    // A file that isn't a picture takes its ending from the original file name and keeps its bytes
    // unchanged.
    EXPECT_EQ(fileAt(2)->preferredFilename(), QStringLiteral("Archive.zip"));
    EXPECT_EQ(fileAt(2)->contents(), QByteArray("PK\x03\x04zip"));
    ASSERT_TRUE(fileAt(3));
    EXPECT_EQ(fileAt(3)->preferredFilename(), QStringLiteral("Notes.")) << "no original name: the name ends with the dot";
    EXPECT_FALSE(fileAt(4)) << "a blob missing from the repository leaves the run as it was";
    // Together with the check before, this shows that the missing blob's attachment is still there
    // and just has no file.
    EXPECT_TRUE(embedded.attribute(names::attachment, 4).isValid());
    // One attribute is left, the attachment, so the inline metadata of the old run is gone.
    EXPECT_TRUE(embedded.attributes(1).size() == 1) << "the new attachment character carries nothing else";
}

TEST_F(RichTextSectionConverterTests, ThePackageHoldsTheTextAndEachEmbeddedFile) {
    testsupport::ScratchFolder scratch;
    ASSERT_FALSE(testsupport::writtenFile(scratch.filePath(QStringLiteral("A")), "one").isEmpty());
    ASSERT_FALSE(testsupport::writtenFile(scratch.filePath(QStringLiteral("B")), "two").isEmpty());
    const auto repository = std::make_shared<FolderBlobRepository>(scratch.path());
    converter.setAttachmentPresentation(RichTextAttachmentPresentation::embedded);
    MutableAttributedString text(QStringLiteral("x"));
    // Both names are equal and contain a path separator, so the package has to clean the name and
    // tell the two files apart.
    text.append(attachmentRun(QStringLiteral("A"), QStringLiteral("../same"), QStringLiteral("a.txt")));
    text.append(attachmentRun(QStringLiteral("B"), QStringLiteral("../same"), QStringLiteral("b.txt")));
    // Building the runs needs no repository; it has to be in place before the next call, which
    // reads the files.
    styleSheet->setReadableBlobRepository(repository);
    converter.applyAttachmentPresentation(text);

    // Two attachments of one name each keep their file, neither leaves the package.
    const platform::RichTextPackage package = platform::richTextPackage(text);
    // Guards the two lookups by index that follow.
    ASSERT_EQ(package.files.size(), 2);
    EXPECT_EQ(package.files.at(0).name, QStringLiteral("_same.txt"));
    // The number goes before the ending, so the second file keeps its type. The first keeps the
    // plain name _same.txt.
    EXPECT_EQ(package.files.at(1).name, QStringLiteral("_same 2.txt"));
    EXPECT_EQ(package.files.at(1).contents, QByteArray("two"));
}

TEST_F(RichTextSectionConverterTests, RepositedNotesReadTheirFilesAndPutTheRepositoryBack) {
    testsupport::ScratchFolder scratch;
    const auto before = std::make_shared<FolderBlobRepository>(scratch.path());
    styleSheet->setReadableBlobRepository(before);
    converter.setIncludeSectionTitleAndDate(false);
    // The note brings no repository of its own, which is the case where a forgotten restore would
    // leave the style sheet without one.
    const AttributedString text = converter.convert(RepositedSection{richTextNote("T", "body"), nullptr});
    EXPECT_EQ(text.string(), QStringLiteral("body"));
    // Compares the pointers: the very same repository object has to be back, not just an equal
    // one.
    EXPECT_EQ(styleSheet->readableBlobRepository().lock(), before);
}

TEST_F(RichTextSectionConverterTests, WordDataIsRichTextWithTheMarginsWhateverThePresentation) {
    // Starts with the embedded presentation, which gives a package in the rich text converter.
    WordSectionConverter word(styleSheet, RichTextAttachmentPresentation::embedded);
    for (const auto presentation : {RichTextAttachmentPresentation::excluded, RichTextAttachmentPresentation::embedded,
                                    RichTextAttachmentPresentation::screen}) {
        word.setAttachmentPresentation(presentation);
        EXPECT_EQ(word.documentAttributes().documentType, RichTextDocumentType::doc);
        const QByteArray data = word.data(richTextNote("W", "w"));
        // The document type says doc, but the bytes are RTF.
        EXPECT_TRUE(data.startsWith("{\\rtf1"));
        EXPECT_TRUE(data.contains("\\margl720\\margr720\\margt900\\margb900"));
        const FileWrapper wrapper = word.fileWrapper(RepositedSection{richTextNote("W", "w"), nullptr});
        // A regular file for each presentation, never a folder, so the result can always be
        // written as one document.
        EXPECT_TRUE(wrapper.isRegularFile());
    }
}
