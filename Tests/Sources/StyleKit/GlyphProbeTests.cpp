/*
 * Reads tables of expected points and regions and checks them against rendered glyphs. Loading
 * turns each line that holds more than a comment into a record without judging it; the test then
 * finds the glyph, fits the arguments, renders it and applies the check for that kind of probe.
 * File name and line number travel with the record, so a failure points at the table line. An
 * unknown glyph or arguments that do not fit end the whole test, while a wrong pixel is reported
 * and the loop goes on.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTextStream>

#include "StyleKit/Graphics/ColorOperations.h"
#include "StyleKit/StyleKit.h"
#include "GlyphTestSupport.h"

using namespace ondrix;

// Probe tables: one file per glyph family under Probes/, written from the
// glyphs' stated geometry independently of the glyph data. Each line is
//   GLYPH [ARGUMENTS…] @ X Y EXPECTATION
//   inkbox GLYPH [ARGUMENTS…] @ X0 Y0 X1 Y1   (all ink inside, 1 point of slack)
//   empty GLYPH [ARGUMENTS…] @ X0 Y0 X1 Y1    (no ink in the region)
// An expectation is a palette colour, black/white/gray/lightGray, rgb(r,g,b), clear
// (alpha 0), ink (alpha > 0.9), half (alpha 0.5 ± 0.05) or alpha:A (± 0.03).

namespace {

// Pixels per canvas point. Rendering and every conversion from probe coordinates must share this
// value.
constexpr double probeScale = 4.0;

struct ProbeLine {
    QString file;
    int line = 0;
    QString kind;      // "point", "inkbox", "empty"
    QString glyph;
    QStringList arguments;
    // X and Y for a point, X0 Y0 X1 Y1 for the two region kinds, in canvas points with y up.
    QList<double> numbers;
    QString expectation;
};

// The quoted alternative is tried first, so a text with spaces stays one part: project "a b" 3
// gives three parts. The quotes remain in the part, and an empty pair of quotes still counts as an
// argument.
QStringList splitKeepingQuotes(const QString &text) {
    QStringList parts;
    static const QRegularExpression token(QStringLiteral("\"[^\"]*\"|\\S+"));
    for (auto it = token.globalMatch(text); it.hasNext();)
        parts << it.next().captured(0);
    return parts;
}

std::vector<ProbeLine> loadProbes() {
    std::vector<ProbeLine> probes;
    QDir dir(glyphtest::sourcePath(QStringLiteral("Tests/Sources/StyleKit/Probes")));
    // Sorted by name, so failures come out in the same order on each run.
    for (const QString &name : dir.entryList({QStringLiteral("*.probes")}, QDir::Files, QDir::Name)) {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            continue;
        int number = 0;
        QTextStream stream(&file);
        while (!stream.atEnd()) {
            // Counted before blank and comment lines are dropped, so the number matches the one an
            // editor shows.
            ++number;
            QString text = stream.readLine();
            // A # starts a comment wherever it stands, even between quotes, so a text argument
            // cannot contain one.
            const qsizetype hash = text.indexOf(QLatin1Char('#'));
            if (hash >= 0)
                text.truncate(hash);
            text = text.trimmed();
            if (text.isEmpty())
                continue;
            ProbeLine probe;
            probe.file = name;
            probe.line = number;
            // The first @ splits the line, which rules it out in arguments too. With "starButton 1
            // 0 0 @ 10 12 ink" the head is the glyph and three arguments, and the rest is 10, 12
            // and ink.
            const QString before = text.section(QLatin1Char('@'), 0, 0);
            const QStringList after = text.section(QLatin1Char('@'), 1).split(QLatin1Char(' '), Qt::SkipEmptyParts);
            QStringList head = splitKeepingQuotes(before);
            probe.kind = QStringLiteral("point");
            // A first word other than these two is already the glyph's name, so it stays in the
            // list for the next step.
            if (!head.isEmpty() && (head.first() == QLatin1String("inkbox") || head.first() == QLatin1String("empty")))
                probe.kind = head.takeFirst();
            probe.glyph = head.value(0);
            probe.arguments = head.mid(1);
            const int count = probe.kind == QLatin1String("point") ? 2 : 4;
            // Appends exactly count numbers whatever the line holds, as value() gives an empty
            // string past the end and that converts to 0. The test can therefore index the list
            // without checking its length.
            for (int i = 0; i < count; ++i)
                probe.numbers << after.value(i).toDouble();
            probe.expectation = after.value(count);
            probes.push_back(probe);
        }
    }
    return probes;
}

std::optional<Color> namedExpectation(const QString &name) {
    // The palette comes first, so a palette colour would win over a system colour of the same
    // name.
    if (const Color *color = StyleKit::colorNamed(name))
        return *color;
    if (name == QLatin1String("black")) return SystemColor::black;
    if (name == QLatin1String("white")) return SystemColor::white;
    if (name == QLatin1String("gray")) return SystemColor::gray;
    if (name == QLatin1String("lightGray")) return SystemColor::lightGray;
    // Must be written without spaces, as in rgb(1,0.5,0), because the part after the @ has already
    // been split at them. The numbers are passed on unscaled.
    static const QRegularExpression rgb(QStringLiteral("^rgb\\(([^,]+),([^,]+),([^)]+)\\)$"));
    const auto match = rgb.match(name);
    if (match.hasMatch())
        return Color(match.captured(1).toDouble(), match.captured(2).toDouble(), match.captured(3).toDouble());
    return std::nullopt;
}

} // namespace

TEST(GlyphProbeTests, EveryProbeHoldsOnTheRenderedGlyph) {
    const auto probes = loadProbes();
    // Without this a wrong folder would yield no probes and the test would pass having checked
    // nothing.
    ASSERT_FALSE(probes.empty());
    for (const auto &probe : probes) {
        const std::string where = (probe.file + QLatin1Char(':') + QString::number(probe.line) + QLatin1Char(' ') + probe.glyph).toStdString();
        const auto *method = glyphtest::methodNamed(probe.glyph);
        ASSERT_NE(method, nullptr) << where;
        const auto arguments = glyphtest::parseArguments(*method, probe.arguments);
        ASSERT_TRUE(arguments.has_value()) << where << ": arguments do not fit";
        const QImage image = glyphtest::renderMethod(*method, *arguments, probeScale);
        const double height = method->canvasSize.height();
        if (probe.kind == QLatin1String("point")) {
            const QColor got = glyphtest::pixelAt(image, probe.numbers[0], probe.numbers[1], probeScale, height);
            const QString &e = probe.expectation;
            if (e == QLatin1String("clear")) {
                EXPECT_EQ(got.alpha(), 0) << where;
            } else if (e == QLatin1String("ink")) {
                EXPECT_GT(got.alphaF(), 0.9) << where;
            } else if (e == QLatin1String("half")) {
                EXPECT_NEAR(got.alphaF(), 0.5, 0.05) << where;
            } else if (e.startsWith(QLatin1String("alpha:"))) {
                EXPECT_NEAR(got.alphaF(), e.mid(6).toDouble(), 0.03) << where;
            } else {
                const auto color = namedExpectation(e);
                ASSERT_TRUE(color.has_value()) << where << ": unknown expectation " << e.toStdString();
                // A colour also demands nearly full opacity. The channel tolerance of 2.5 / 255
                // accepts a difference of two 8-bit steps but not three.
                EXPECT_GT(got.alphaF(), 0.98) << where;
                EXPECT_NEAR(got.redF(), color->red(), 2.5 / 255) << where;
                EXPECT_NEAR(got.greenF(), color->green(), 2.5 / 255) << where;
                EXPECT_NEAR(got.blueF(), color->blue(), 2.5 / 255) << where;
            }
        } else {
            // The first corner must be the smaller one in both directions. As y runs up on the
            // canvas, bottom() is the region's upper edge there.
            const QRectF box(QPointF(probe.numbers[0], probe.numbers[1]), QPointF(probe.numbers[2], probe.numbers[3]));
            if (probe.kind == QLatin1String("inkbox")) {
                const QRectF ink = glyphtest::inkBounds(image, probeScale, height, 8);
                ASSERT_FALSE(ink.isEmpty()) << where << ": nothing drawn";
                // Together with the check after it this holds each side of the ink within one
                // point of the box. For a box from x 2 to 10, the ink must start between 1 and 3
                // and end between 9 and 11.
                EXPECT_TRUE(box.adjusted(-1, -1, 1, 1).contains(ink))
                    << where << ": ink " << ink.left() << "–" << ink.right() << ", " << ink.top() << "–" << ink.bottom();
                EXPECT_TRUE(ink.contains(box.adjusted(1, 1, -1, -1))) << where << ": ink does not reach the box";
            } else {
                // Image rows run down, so the crop starts at the region's upper edge. On a canvas
                // 50 high, y 10 to 20 becomes row (50 - 20) * 4 = 120 and 40 rows from there.
                const QImage part = image.copy(QRect(static_cast<int>(box.left() * probeScale),
                                                     static_cast<int>((height - box.bottom()) * probeScale),
                                                     static_cast<int>(box.width() * probeScale),
                                                     static_cast<int>(box.height() * probeScale)));
                // The crop is measured in its own pixels, at scale 1, since only the presence of
                // ink matters and not its place.
                EXPECT_TRUE(glyphtest::inkBounds(part, 1, part.height(), 8).isEmpty()) << where << ": ink in an empty region";
            }
        }
    }
}
