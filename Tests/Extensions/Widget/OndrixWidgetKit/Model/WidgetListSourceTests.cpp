/*
 * Checks the two mappings that tie a widget to its data: from a list source to the name of its
 * JSON file, and from a widget kind to its raw value and kind string.
 */
#include "OndrixWidgetKit/Model/WidgetKind.h"
#include "OndrixWidgetKit/Model/WidgetListSource.h"
#include "OrvexFoundation/Core/RawRepresentable.h"
#include "Support/TestSupport.h"

using namespace ondrix;

TEST(WidgetListSourceTests, FileNamesKeepIdentifiersButNeverLeaveTheFolder) {
    const struct {
        WidgetListSource source;
        // No value means that the identifier can't form a file name. An empty one, "." and ".."
        // are refused, as is one holding a slash or a null character. Dots alone do no harm within
        // a longer name, so "..x" gives "Note_..x.json", and spaces and letter case are kept as
        // they are.
        std::optional<QString> expected;
    } cases[] = {
        {WidgetListSource::upcoming(), QStringLiteral("Upcoming.json")},
        {WidgetListSource::note("A1"), QStringLiteral("Note_A1.json")},
        {WidgetListSource::project("P 2"), QStringLiteral("Project_P 2.json")},
        {WidgetListSource::note("aBc"), QStringLiteral("Note_aBc.json")},
        {WidgetListSource::note("..x"), QStringLiteral("Note_..x.json")},
        {WidgetListSource::note(""), std::nullopt},
        {WidgetListSource::note("."), std::nullopt},
        {WidgetListSource::project(".."), std::nullopt},
        {WidgetListSource::note("../../x"), std::nullopt},
        {WidgetListSource::project("a/b"), std::nullopt},
        {WidgetListSource::note(QStringLiteral("a") + QChar(0) + QStringLiteral("b")), std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.source.fileName(), c.expected) << c.source.identifier().toStdString();
}

TEST(WidgetListSourceTests, KindsHaveTheirRawValuesAndKindStrings) {
    const struct {
        WidgetKind kind;
        const char *raw;
        const char *kindString;
    } cases[] = {
        {WidgetKind::upcoming, "upcoming", "com.tarvelo.ondrix.widget.upcoming"},
        {WidgetKind::note, "note", "com.tarvelo.ondrix.widget.note"},
        {WidgetKind::project, "project", "com.tarvelo.ondrix.widget.project"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(rawValue(c.kind), QString::fromLatin1(c.raw));
        EXPECT_EQ(kindString(c.kind), QString::fromLatin1(c.kindString));
        EXPECT_EQ(orvex::fromRawValue<WidgetKind>(QString::fromLatin1(c.raw)), c.kind);
    }
    // Raw values are matched with their case, so a capital letter makes no kind.
    EXPECT_EQ(orvex::fromRawValue<WidgetKind>(QStringLiteral("Upcoming")), std::nullopt);
}
