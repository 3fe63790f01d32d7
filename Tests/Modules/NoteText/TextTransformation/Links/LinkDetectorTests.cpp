/*
 * Holds the link detector to line-based fixture files and to a table naming the cases it must
 * pass. The fixtures are parsed into cases that remember their line number, and that number forms
 * the key, such as "links:12", by which the table refers to them. One test enforces the table,
 * another prints the pass rate over the whole fixtures without failing on individual misses, and
 * the last checks the URLs given to links written without a scheme. Inserting or removing a
 * fixture line shifts the numbers after it, so the table must change with it.
 */
#include <QFile>
#include <QRegularExpression>
#include <iostream>
#include <QSet>
#include <QStringList>
#include <gtest/gtest.h>
#include "Support/TestSupport.h"
#include "TextTransformation/Links/LinkDetector.h"

using namespace ondrix;

namespace {

// The source folder comes from the environment. If the variable is unset the path starts at
// "/Tests", and opening the fixture then fails in fixtureLines.
QString fixturePath(const QString &name) {
    return qEnvironmentVariable("ONDRIX_TEST_SOURCE_DIR") + "/Tests/Modules/NoteText/TextTransformation/Links/Fixtures/" +
           name;
}

// A file that cannot be opened records a failure but does not stop the test: the read yields
// nothing and the split gives a single empty line, so callers end up with no cases. Empty lines
// are kept because positions in the list become line numbers.
QStringList fixtureLines(const QString &name) {
    QFile file(fixturePath(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    return QString::fromUtf8(file.readAll()).split(QRegularExpression("\r?\n"));
}

// One fixture case: its line number (1-based), the text and, for links, the
// first link expected in it.
struct FixtureCase {
    int line;
    QString text;
    std::optional<QString> expected;
};

// Blanks the comment instead of dropping it, so later lines keep their numbers and a comment also
// ends a text and link pair.
QString withoutComment(const QString &line) {
    return line.startsWith('%') ? QString() : line;
}

QList<FixtureCase> linkCases() {
    const QStringList lines = fixtureLines("linkify-links.txt");
    QList<FixtureCase> cases;
    for (qsizetype index = 0; index < lines.size(); ++index) {
        const QString line = withoutComment(lines.at(index));
        if (line.trimmed().isEmpty())
            continue;
        const QString next = index + 1 < lines.size() ? withoutComment(lines.at(index + 1)) : QString();
        if (!next.trimmed().isEmpty()) {
            cases.append({int(index + 1), line, next});
            // Skips the expected link, which would otherwise be read again as a case of its own.
            ++index;
        } else {
            cases.append({int(index + 1), line, line});
        }
    }
    return cases;
}

// Here lines stand alone: two neighbours are two cases, not a pair.
QList<FixtureCase> notLinkCases() {
    const QStringList lines = fixtureLines("linkify-not-links.txt");
    QList<FixtureCase> cases;
    for (qsizetype index = 0; index < lines.size(); ++index) {
        const QString line = withoutComment(lines.at(index));
        if (!line.trimmed().isEmpty())
            cases.append({int(index + 1), line, std::nullopt});
    }
    return cases;
}

// Cuts the link out of the text by its range, so a wrong position fails a case just as a missed
// link does.
std::optional<QString> firstLinkText(const QString &text) {
    const QList<DetectedLink> links = LinkDetector::links(text);
    if (links.isEmpty())
        return std::nullopt;
    return text.mid(links.first().range.location, links.first().range.length);
}

// A link must also be found between line breaks, which catches patterns that work only at the very
// start or end of the text. For a case without an expected link, a single detected one is a
// failure.
bool passes(const FixtureCase &c) {
    if (!c.expected)
        return LinkDetector::links(c.text).isEmpty();
    return firstLinkText(c.text) == c.expected && firstLinkText("\n" + c.text + "\n") == c.expected;
}

// "links:12" and "not-links:7": the cases the detector is held to.
QSet<QString> passingTable() {
    // A set, so an entry written twice counts once when the size is compared with the number of
    // cases checked.
    QSet<QString> table;
    for (const QString &line : fixtureLines("LinkDetectorPassingCases.txt")) {
        const QString entry = line.trimmed();
        if (!entry.isEmpty() && !entry.startsWith('#'))
            table.insert(entry);
    }
    return table;
}

} // namespace

// Fixture cases outside the table are skipped, so known misses do not fail here; a listed case
// that stops passing does.
TEST(LinkDetectorTests, PassesEveryFixtureCaseOfItsTable) {
    const QSet<QString> table = passingTable();
    int checked = 0;
    for (const FixtureCase &c : linkCases()) {
        if (!table.contains(QString("links:%1").arg(c.line)))
            continue;
        ++checked;
        EXPECT_EQ(firstLinkText(c.text), c.expected) << "links.txt line " << c.line << ": " << c.text.toStdString();
        EXPECT_EQ(firstLinkText("\n" + c.text + "\n"), c.expected) << "links.txt line " << c.line;
    }
    for (const FixtureCase &c : notLinkCases()) {
        if (!table.contains(QString("not-links:%1").arg(c.line)))
            continue;
        ++checked;
        EXPECT_EQ(firstLinkText(c.text), std::nullopt) << "not_links.txt line " << c.line << ": " << c.text.toStdString();
    }
    // An entry pointing at a blank line, a comment or the second line of a pair matches no case,
    // which leaves the count below the table's size.
    EXPECT_EQ(checked, table.size()) << "the table names lines that are no fixture cases";
}

// Meant for measuring: missed cases are printed with what was found instead, in the key format of
// the table, so a newly passing line is easy to add there.
TEST(LinkDetectorTests, ReportsItsPassRateOverTheWholeFixtures) {
    int passed = 0;
    int total = 0;
    QStringList failed;
    for (const FixtureCase &c : linkCases()) {
        ++total;
        if (passes(c))
            ++passed;
        else
            failed.append(QString("links:%1 %2 -> %3").arg(c.line).arg(c.text, firstLinkText(c.text).value_or("(none)")));
    }
    for (const FixtureCase &c : notLinkCases()) {
        ++total;
        if (passes(c))
            ++passed;
        else
            failed.append(QString("not-links:%1 %2 -> %3").arg(c.line).arg(c.text, firstLinkText(c.text).value_or("(none)")));
    }
    RecordProperty("passed", passed);
    RecordProperty("total", total);
    std::cout << "link detector: " << passed << " of " << total << " fixture cases\n";
    for (const QString &failure : failed)
        std::cout << "  not passed: " << failure.toStdString() << "\n";
    // Guards against a report over nothing, as when neither fixture gives a case.
    EXPECT_GT(total, 0);
}

// The detected URL is completed, though the range still covers the written text: a bare host or a
// leading "//" gets "http", a mail address gets "mailto:". For display the scheme goes, and a
// final slash goes only when it is the whole path, so "example.com/a/" keeps its own.
TEST(LinkDetectorTests, DetectedLinksMeanFullURLs) {
    const QList<DetectedLink> links = LinkDetector::links("see www.example.com and ada@example.org or //host.net");
    ASSERT_EQ(links.size(), 3);
    EXPECT_EQ(links.at(0).url, "http://www.example.com");
    EXPECT_EQ(links.at(1).url, "mailto:ada@example.org");
    EXPECT_EQ(links.at(2).url, "http://host.net");
    EXPECT_EQ(urlDisplayForm("https://example.com/"), "example.com");
    EXPECT_EQ(urlDisplayForm("https://example.com/a/"), "example.com/a/");
}
