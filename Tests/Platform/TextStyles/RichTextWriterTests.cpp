#include "Platform/TextStyles/RichTextWriter.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <gtest/gtest.h>
#include "Platform/TextStyles/Color.h"
#include "Platform/TextStyles/FileTextAttachment.h"
#include "Platform/TextStyles/Font.h"
#include "Platform/TextStyles/RichTextReader.h"
#include "Platform/TextStyles/TextAttributeName.h"
#include "Platform/TextStyles/TextParagraphStyle.h"
#include "Platform/TextStyles/TextTableCell.h"
#include "Platform/Values/AttributedString.h"
#include "Support/TestSupport.h"

using platform::AttributedString;
using platform::Font;
using platform::FontTrait;
namespace Name = platform::TextAttributeName;

namespace {

QVariantMap richTextWriterTestFont(const QString &family, double size, platform::FontTraits traits = {}) {
    return {{Name::font, QVariant::fromValue(Font(family, size).addingTraits(traits))}};
}

QVariantMap with(QVariantMap attributes, const QString &key, const QVariant &value) {
    attributes.insert(key, value);
    return attributes;
}

QString richTextWriterTestDescription(const QVariant &value) {
    if (value.canConvert<Font>())
        return value.value<Font>().description();
    if (value.canConvert<platform::Color>())
        return value.value<platform::Color>().description();
    return value.toString() + QStringLiteral(" (") + QString::fromUtf8(value.typeName()) + QLatin1Char(')');
}

/// Run by run and attribute by attribute, so that a failure names what differs.
void expectSameRichTextRuns(const AttributedString &read, const AttributedString &expected) {
    EXPECT_EQ(read.string(), expected.string());
    const auto readRuns = read.runs();
    const auto expectedRuns = expected.runs();
    ASSERT_EQ(readRuns.size(), expectedRuns.size());
    for (size_t index = 0; index < readRuns.size(); ++index) {
        EXPECT_EQ(readRuns[index].range, expectedRuns[index].range) << index;
        EXPECT_EQ(readRuns[index].attributes.keys(), expectedRuns[index].attributes.keys()) << index;
        for (const QString &key : expectedRuns[index].attributes.keys())
            EXPECT_EQ(richTextWriterTestDescription(readRuns[index].attributes.value(key)),
                      richTextWriterTestDescription(expectedRuns[index].attributes.value(key)))
                << index << " " << key.toStdString();
    }
    EXPECT_EQ(read, expected);
}

} // namespace

TEST(RichTextWriterTests, FormattedTextSurvivesTheReader) {
    const QVariantMap body = richTextWriterTestFont(QStringLiteral("Lato"), 14);
    const QVariantMap code = richTextWriterTestFont(QStringLiteral("DejaVu Sans Mono"), 12);
    const QVariantMap system = richTextWriterTestFont(QString(), 13, FontTrait::bold | FontTrait::italic);
    const AttributedString text = AttributedString::withRuns(
        QStringLiteral("Heading\nplain bold under double strike sup sub up red link code system"),
        {{8, richTextWriterTestFont(QStringLiteral("Lato"), 24, FontTrait::bold)},
         {6, body},
         {5, richTextWriterTestFont(QStringLiteral("Lato"), 14, FontTrait::bold)},
         {6, with(body, Name::underlineStyle, int(platform::UnderlineStyle::single))},
         {7, with(body, Name::underlineStyle, int(platform::UnderlineStyle::double_))},
         {7, with(body, Name::strikethroughStyle, int(platform::UnderlineStyle::single))},
         {4, with(body, Name::superscript, 1)},
         {4, with(body, Name::superscript, -1)},
         {3, with(body, Name::baselineOffset, 3.5)},
         {4, with(body, Name::foregroundColor, QVariant::fromValue(platform::Color::deviceRGB(1, 0, 51.0 / 255)))},
         {5, with(body, Name::link, QStringLiteral("https://example.com/a?b=\"c\""))},
         {5, code},
         {6, system}});
    const std::optional<AttributedString> read = platform::attributedStringOfRichTextDocument(
        platform::richTextDocument(text));
    ASSERT_TRUE(read);
    // The quote in the link target is percent-encoded; everything else comes back as written.
    AttributedString expected = text;
    platform::MutableAttributedString adjusted(expected);
    adjusted.addAttribute(Name::link, QStringLiteral("https://example.com/a?b=%22c%22"), {text.string().indexOf(QStringLiteral("link ")), 5});
    expectSameRichTextRuns(*read, adjusted);
}

TEST(RichTextWriterTests, SpecialCharactersAreEscapedAndAttachmentsLeftOut) {
    const QString text = QStringLiteral("{\\} caf\u00e9 \u65e5\U0001F600\tx\u2028y\uFFFCz\n}}}\\par");
    const QByteArray rtf = platform::richTextDocument(AttributedString(text, richTextWriterTestFont("Lato", 12)));
    EXPECT_TRUE(rtf.startsWith("{\\rtf1"));
    for (const char byte : rtf)
        EXPECT_LT(uchar(byte), 0x80) << "RTF is written in ASCII";
    QString withoutAttachment = text;
    withoutAttachment.remove(QChar(0xFFFC));
    EXPECT_EQ(platform::plainTextOfRichTextDocument(rtf), withoutAttachment);
}

TEST(RichTextWriterTests, AnEmptyTextIsAnEmptyDocument) {
    const QByteArray rtf = platform::richTextDocument(AttributedString());
    EXPECT_EQ(platform::plainTextOfRichTextDocument(rtf), QString());
}

namespace {

platform::TextParagraphStyle richTextWriterTestParagraph(double head, double first, double tail,
                                                         platform::TextAlignment alignment,
                                                         QList<platform::TextTab> tabs = {}) {
    platform::TextParagraphStyle style;
    style.headIndent = head;
    style.firstLineHeadIndent = first;
    style.tailIndent = tail;
    style.alignment = alignment;
    style.tabStops = tabs;
    return style;
}

QVariantMap withParagraph(const platform::TextParagraphStyle &style) {
    return with(richTextWriterTestFont(QStringLiteral("Lato"), 12), Name::paragraphStyle, QVariant::fromValue(style));
}

QVariantMap inCell(quint64 table, int row, int column, double width = 100) {
    return with(richTextWriterTestFont(QStringLiteral("Lato"), 12), Name::tableCell,
                QVariant::fromValue(platform::TextTableCell{table, row, column, width}));
}

} // namespace

TEST(RichTextWriterTests, ParagraphLayoutSurvivesTheReader) {
    using platform::TextAlignment;
    using platform::TextTab;
    const struct {
        const char *name;
        platform::TextParagraphStyle style;
    } cases[] = {
        {"title line tab stops", richTextWriterTestParagraph(0, 0, 0, TextAlignment::natural,
                                                             {{TextAlignment::left, 0}, {TextAlignment::right, 450}})},
        {"hanging list indent", richTextWriterTestParagraph(36, 18, 0, TextAlignment::natural, {{TextAlignment::left, 36}})},
        {"first line further in", richTextWriterTestParagraph(10, 30.5, -12, TextAlignment::justified)},
        {"centred", richTextWriterTestParagraph(0, 0, 0, TextAlignment::center)},
        {"right, centred tab", richTextWriterTestParagraph(5, 5, 0, TextAlignment::right, {{TextAlignment::center, 72}})},
    };
    for (const auto &c : cases) {
        platform::TextParagraphStyle spaced = c.style;
        spaced.paragraphSpacingBefore = 6;
        spaced.paragraphSpacing = 3;
        spaced.minimumLineHeight = 20;
        const AttributedString text =
            AttributedString::withRuns(QStringLiteral("before\nstyled\tline\nafter"),
                                       {{7, richTextWriterTestFont(QStringLiteral("Lato"), 12)},
                                        {12, withParagraph(spaced)},
                                        {5, richTextWriterTestFont(QStringLiteral("Lato"), 12)}});
        const std::optional<AttributedString> read = platform::attributedStringOfRichTextDocument(platform::richTextDocument(text));
        ASSERT_TRUE(read) << c.name;
        expectSameRichTextRuns(*read, text);
    }
}

TEST(RichTextWriterTests, MarginsAreWrittenInTwipsOnlyWhenGiven) {
    const AttributedString text(QStringLiteral("x"), richTextWriterTestFont(QStringLiteral("Lato"), 12));
    platform::RichTextDocumentAttributes attributes;
    attributes.topMargin = 45;
    attributes.bottomMargin = 45;
    attributes.leftMargin = 36;
    attributes.rightMargin = 36;
    const QByteArray withMargins = platform::richTextDocument(text, attributes);
    EXPECT_TRUE(withMargins.contains("\\margl720\\margr720\\margt900\\margb900")) << withMargins.constData();
    EXPECT_EQ(platform::plainTextOfRichTextDocument(withMargins), QStringLiteral("x"));
    EXPECT_FALSE(platform::richTextDocument(text).contains("\\marg"));
}

TEST(RichTextWriterTests, TableCellsBecomeRowsAndColumns) {
    // Two rows of three cells, the middle cell of the first row with two
    // paragraphs and the last cell of the second row missing; a second table
    // right after the first must not join it.
    const quint64 table = platform::TextTableCell::newTableNumber();
    const quint64 next = platform::TextTableCell::newTableNumber();
    const AttributedString text = AttributedString::withRuns(
        QStringLiteral("before\na\nb1\nb2\nc\nd\ne\nz\nafter"),
        {{7, richTextWriterTestFont(QStringLiteral("Lato"), 12)},
         {2, inCell(table, 0, 0)},
         {6, inCell(table, 0, 1, 150)},
         {2, inCell(table, 0, 2)},
         {2, inCell(table, 1, 0)},
         {2, inCell(table, 1, 1)},
         {2, inCell(next, 0, 0)},
         {5, richTextWriterTestFont(QStringLiteral("Lato"), 12)}});
    const QByteArray rtf = platform::richTextDocument(text);
    EXPECT_EQ(rtf.count("\\trowd"), 3) << rtf.constData();
    EXPECT_EQ(rtf.count("\\row\n"), 3);
    // Column edges at 100, 250 and 350 points; an absent cell is written empty.
    EXPECT_TRUE(rtf.contains("\\cellx2000\n")) << rtf.constData();
    EXPECT_TRUE(rtf.contains("\\cellx5000\n"));
    EXPECT_TRUE(rtf.contains("\\cellx7000\n"));
    EXPECT_TRUE(rtf.contains("\\pard\\intbl\\cell\n"));
    EXPECT_EQ(platform::plainTextOfRichTextDocument(rtf),
              QStringLiteral("before\na\tb1\nb2\tc\t\nd\te\t\t\nz\t\nafter"));
}

TEST(RichTextWriterTests, PackageFilesHaveSafeUniqueNames) {
    const auto file = [](const QByteArray &contents, const QString &name) {
        return platform::attributedStringWithAttachment(std::make_shared<platform::FileTextAttachment>(contents, name));
    };
    platform::MutableAttributedString text(AttributedString(QStringLiteral("a"), richTextWriterTestFont("Lato", 12)));
    const struct {
        QByteArray contents;
        QString name;
        QString expected;
    } cases[] = {
        {"1", QStringLiteral("photo.jpeg"), QStringLiteral("photo.jpeg")},
        {"2", QStringLiteral("photo.jpeg"), QStringLiteral("photo 2.jpeg")},
        {"3", QStringLiteral("PHOTO.jpeg"), QStringLiteral("PHOTO 3.jpeg")},
        {"4", QStringLiteral("../../etc/passwd"), QStringLiteral("_.._etc_passwd")},
        {"5", QStringLiteral("TXT.rtf"), QStringLiteral("TXT 2.rtf")},
        {"6", QStringLiteral(".."), QStringLiteral("Attachment")},
        {"7", QStringLiteral("notes."), QStringLiteral("notes.")},
    };
    for (const auto &c : cases)
        text.append(file(c.contents, c.name));
    // An attachment without a file (a drawn picture) has no place in the package.
    text.append(platform::attributedStringWithAttachment(std::make_shared<platform::TextAttachment>()));
    text.append(AttributedString(QStringLiteral("z"), richTextWriterTestFont("Lato", 12)));
    const platform::RichTextPackage package = platform::richTextPackage(text);
    ASSERT_EQ(package.files.size(), qsizetype(std::size(cases)));
    for (qsizetype index = 0; index < package.files.size(); ++index) {
        EXPECT_EQ(package.files.at(index).name, cases[index].expected) << index;
        EXPECT_EQ(package.files.at(index).contents, cases[index].contents) << index;
        EXPECT_TRUE(package.textDocument.contains("{{\\NeXTGraphic " + cases[index].expected.toUtf8() + " "))
            << cases[index].expected.toStdString();
    }
    // Each graphic stands in the text as the character after its group.
    EXPECT_EQ(platform::plainTextOfRichTextDocument(package.textDocument),
              QStringLiteral("a") + QString(qsizetype(std::size(cases)), QChar(0x00AC)) + QStringLiteral("z"));
    // A plain document has no graphics at all.
    EXPECT_FALSE(platform::richTextDocument(text).contains("NeXTGraphic"));
}

TEST(RichTextWriterTests, AnOutsideReaderSeesStylesLinksAndTableCells) {
    // unrtf (Debian's) reads the document on its own terms; its HTML output
    // shows what it understood.
    const QString unrtf = QStandardPaths::findExecutable(QStringLiteral("unrtf"));
    if (unrtf.isEmpty())
        GTEST_SKIP() << "unrtf is not installed";
    const QVariantMap body = richTextWriterTestFont(QStringLiteral("Lato"), 12);
    const quint64 table = platform::TextTableCell::newTableNumber();
    const AttributedString text = AttributedString::withRuns(
        QStringLiteral("Plain bold italic link\nItem\na\nb\nc\nd\nafter"),
        {{6, body},
         {4, richTextWriterTestFont(QStringLiteral("Lato"), 12, FontTrait::bold)},
         {1, body},
         {6, richTextWriterTestFont(QStringLiteral("Lato"), 12, FontTrait::italic)},
         {1, body},
         {4, with(body, Name::link, QStringLiteral("https://example.com/x"))},
         {1, body},
         {5, withParagraph(richTextWriterTestParagraph(36, 18, 0, platform::TextAlignment::natural))},
         {2, inCell(table, 0, 0)},
         {2, inCell(table, 0, 1)},
         {2, inCell(table, 1, 0)},
         {2, inCell(table, 1, 1)},
         {5, body}});
    testsupport::ScratchFolder scratch;
    const QString path = testsupport::writtenFile(scratch.filePath(QStringLiteral("out.rtf")), platform::richTextDocument(text));
    ASSERT_FALSE(path.isEmpty());
    QProcess process;
    process.start(unrtf, {QStringLiteral("--html"), path});
    ASSERT_TRUE(process.waitForFinished(30000));
    QString html = QString::fromUtf8(process.readAllStandardOutput());
    html.remove(QRegularExpression(QStringLiteral("</?font[^>]*>")));
    EXPECT_TRUE(html.contains(QStringLiteral("<b>bold</b>"))) << html.toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral("<i>italic</i>")));
    EXPECT_TRUE(html.contains(QStringLiteral("https://example.com/x")));
    const QStringList rows = html.section(QStringLiteral("<table"), 1).split(QStringLiteral("<tr>"), Qt::SkipEmptyParts);
    ASSERT_GE(rows.size(), 3) << html.toStdString();
    EXPECT_TRUE(rows.at(1).contains(QStringLiteral("<td>a</td>")) && rows.at(1).contains(QStringLiteral("<td>b</td>")))
        << rows.at(1).toStdString();
    EXPECT_TRUE(rows.at(2).contains(QStringLiteral("<td>c</td>")) && rows.at(2).contains(QStringLiteral("<td>d</td>")))
        << rows.at(2).toStdString();
}
