// A file card's title as the editor draws it (fonts need the graphical
// application these tests run in): whole words where they fit, a word too
// wide broken rather than running out of the card, and "…" where text is
// left out.
#include <QFontMetricsF>
#include <gtest/gtest.h>
#include "Support/TestSupport.h"
#include "TextTransformation/Attachments/ThumbnailAttachmentRepresentation.h"
#include "TextTransformation/Attachments/ThumbnailTitleLines.h"

using namespace ondrix;

TEST(ThumbnailTitleLinesTests, TitlesAreBrokenAtWordsAndACutEndsWithAnEllipsis) {
    const QFont font(QStringLiteral("Lato"), 11);
    const QFontMetricsF metrics(font);
    const double width = 90;
    const double threeLines = 3 * metrics.height() + 1;
    const struct {
        QString title;
        bool cut;
    } cases[] = {
        {QStringLiteral("Plan.pdf"), false},
        {QStringLiteral("Garden plan for the spring.pdf"), false},
        {QStringLiteral("Minutes of the long meeting about the garden, the budget and who waters the plants.pdf"), true},
        {QStringLiteral("Averyveryveryverylongfilenamewithoutanyspacesatallthatgoesonandonandon.pdf"), true},
    };
    for (const auto &c : cases) {
        const QStringList lines = ThumbnailAttachmentRepresentation::titleLines(c.title, font, width, threeLines);
        const std::string what = lines.join(u'|').toStdString();
        ASSERT_FALSE(lines.isEmpty()) << c.title.toStdString();
        EXPECT_LE(lines.size(), 3) << what;
        for (const QString &line : lines)
            EXPECT_LE(metrics.horizontalAdvance(line), width + 0.5) << what;
        EXPECT_EQ(lines.constLast().endsWith(QChar(0x2026)), c.cut) << what;
        if (!c.cut) {
            EXPECT_EQ(lines.join(u' '), c.title) << what;
        }
    }
}
