/*
 * Checks what the widget shows for a given list, family and size: which notes, texts, icons,
 * colours and links, and where they lie. A test pins the clock, builds a list, passes it through
 * laidOut and finds the parts by their role in the resulting tree. Nearly everything is read from
 * that tree, without painting the widget. Several tests also call the helpers behind the views,
 * such as dateText, dotImage and visibleNotes, directly, so that a helper and the view that uses
 * it are held to the same answer. Tables of cases spell out how the result changes with the
 * family.
 */
#include "OndrixWidgetKit/Display/Views/NoNotesView.h"
#include "OndrixWidgetKit/Display/Views/MultipleWidgetNoteView.h"
#include "OndrixWidgetKit/Display/Views/WidgetArtwork.h"
#include "OndrixWidgetKit/Display/Views/WidgetAssets.h"
#include "OrvexFoundation/Dates/DateFunctions.h"
#include "OrvexFoundation/Text/Localization.h"
#include "WidgetViewTestSupport.h"

using namespace ondrix;
using namespace widgetviewtests;
using widgetui::LaidOutView;

namespace {

// Keeps the order in which findAll returns the views, and the tests compare it with the order of
// the notes. A role that is absent gives an empty list, not a failure.
QStringList shownTexts(const LaidOutView &root, const QString &role) {
    QStringList texts;
    for (const LaidOutView *found : root.findAll(role))
        texts.append(found->shownText());
    return texts;
}

const QRectF widgetBounds(WidgetFamily family) { return QRectF(QPointF(0, 0), displaySize(family)); }

} // namespace

TEST(WidgetViewTests, TheSmallFamilyShowsTheFirstNoteAsOneClickableCard) {
    const PinnedClock clock("2026-12-14T12:00:00Z");
    // Three notes go in, but the small family has room for one card and takes the first.
    const LaidOutView root = laidOut(listOf(notes(3)), WidgetFamily::systemSmall);
    EXPECT_EQ(shownTexts(root, "noteTitle"), QStringList{"Note 1"});
    ASSERT_NE(root.find("noteCard"), nullptr);
    EXPECT_EQ(root.find("noteCard")->frame, widgetBounds(WidgetFamily::systemSmall));
    // Two opposite corners and the middle of the 170 by 170 card, to show that the whole surface
    // opens the note and not just its texts.
    for (const QPointF point : {QPointF(5, 5), QPointF(85, 85), QPointF(165, 165)})
        EXPECT_EQ(widgetui::urlAt(root, point), QUrl("ondrix://note/N1"));
    // The card answers clicks through the widget URL, which is not a link area. The larger
    // families use one link for each row instead.
    EXPECT_TRUE(widgetui::linkAreas(root).isEmpty());
}

TEST(WidgetViewTests, RowsDependOnTheFamilyAndTheOfferedHeight) {
    const PinnedClock clock("2026-12-14T12:00:00Z");
    // The row count is the smallest of three limits: the number of notes, the family's maximum and
    // what the height allows. Medium stops at 3 and large at 7 here. The heights 361 and 360 sit
    // on either side of the point where the seventh row no longer fits.
    const struct {
        WidgetFamily family;
        int notes;
        QSizeF size;
        int rows;
    } cases[] = {
        {WidgetFamily::systemMedium, 5, displaySize(WidgetFamily::systemMedium), 3},
        {WidgetFamily::systemMedium, 2, displaySize(WidgetFamily::systemMedium), 2},
        {WidgetFamily::systemLarge, 10, displaySize(WidgetFamily::systemLarge), 7},
        {WidgetFamily::systemLarge, 10, QSizeF(364, 361), 7},
        {WidgetFamily::systemLarge, 10, QSizeF(364, 360), 6},
        {WidgetFamily::systemLarge, 4, displaySize(WidgetFamily::systemLarge), 4},
    };
    for (const auto &c : cases) {
        const LaidOutView root = laidOut(listOf(notes(c.notes)), c.family, c.size);
        const QStringList titles = shownTexts(root, "noteTitle");
        // A wrong count ends the test here, before first() or at() could reach into a list that is
        // too short.
        ASSERT_EQ(titles.size(), c.rows) << c.notes << " notes at " << c.size.height();
        EXPECT_EQ(titles.first(), QStringLiteral("Note 1"));
        // Every row is its own link, in order, and lies inside the widget.
        const QList<widgetui::LinkArea> links = widgetui::linkAreas(root);
        ASSERT_EQ(links.size(), c.rows);
        for (int row = 0; row < c.rows; ++row) {
            EXPECT_EQ(links.at(row).url, QUrl(QStringLiteral("ondrix://note/N%1").arg(row + 1)));
            // A click on the middle of a row must lead to the same note as its link area, which
            // would fail if rows overlapped or a link of another row lay on top.
            EXPECT_EQ(widgetui::urlAt(root, links.at(row).frame.center()), links.at(row).url);
            EXPECT_TRUE(QRectF(QPointF(0, 0), c.size).contains(links.at(row).frame)) << "row " << row << " at " << c.size.height();
        }
        // The helper that picks the notes must agree with the number of rows actually laid out for
        // the same size.
        EXPECT_EQ(MultipleWidgetNoteView::visibleNotes(notes(c.notes), c.family, c.size).size(), c.rows);
    }
}

TEST(WidgetViewTests, EmptyStatesDependOnSourceAndFamily) {
    const PinnedClock clock("2026-12-14T12:00:00Z");
    // The short label is used only for the upcoming source in the small family; a note or project
    // source has the same label in all families. Icon and font sizes follow the family alone: 50
    // and 15 when small, 60 and 17 otherwise.
    const struct {
        WidgetFamily family;
        WidgetListSource source;
        const char *key;
        double iconSide;
        double fontSize;
    } cases[] = {
        {WidgetFamily::systemSmall, WidgetListSource::upcoming(), "widgetextension.noUpcomingNotesLabelShort", 50, 15},
        {WidgetFamily::systemMedium, WidgetListSource::upcoming(), "widgetextension.noUpcomingNotesLabel", 60, 17},
        {WidgetFamily::systemLarge, WidgetListSource::upcoming(), "widgetextension.noUpcomingNotesLabel", 60, 17},
        {WidgetFamily::systemSmall, WidgetListSource::note("A"), "widgetextension.noNotesLabel", 50, 15},
        {WidgetFamily::systemMedium, WidgetListSource::project("P"), "widgetextension.noNotesLabel", 60, 17},
        {WidgetFamily::systemLarge, WidgetListSource::note("A"), "widgetextension.noNotesLabel", 60, 17},
    };
    for (const auto &c : cases) {
        // The size stays nullopt, which means the family's own display size, so that the source
        // can be passed after it.
        const LaidOutView root = laidOut(listOf({}), c.family, std::nullopt, c.source);
        ASSERT_NE(root.find("noNotes"), nullptr);
        const LaidOutView *message = root.find("noNotesMessage");
        const LaidOutView *icon = root.find("applicationIcon");
        ASSERT_TRUE(message && icon);
        const QString text = orvex::localized(QString::fromLatin1(c.key));
        // Without this check a missing translation could go unnoticed, because the key itself
        // might be shown and compared with itself below.
        EXPECT_NE(text, QString::fromLatin1(c.key)) << "the bundle has a text for " << c.key;
        // simplified() turns line breaks and runs of spaces into single spaces, so it does not
        // matter where the message wraps.
        EXPECT_EQ(message->shownText().simplified(), text);
        EXPECT_EQ(message->view().font.size, c.fontSize);
        EXPECT_EQ(message->view().foreground, widgetassets::styleKitAccentColor());
        EXPECT_EQ(message->view().textAlignment, widgetui::TextAlignment::center);
        EXPECT_EQ(icon->frame.size(), QSizeF(c.iconSide, c.iconSide));
        EXPECT_NEAR(icon->frame.center().x(), displaySize(c.family).width() / 2, 0.5);
        EXPECT_TRUE(widgetui::linkAreas(root).isEmpty());
        // With no note to open, there is neither a link nor a widget URL, even on the icon.
        EXPECT_EQ(widgetui::urlAt(root, icon->frame.center()), std::nullopt);
    }
    // An environment in which no source has been set answers with the upcoming one.
    EXPECT_EQ(widgetui::EnvironmentValues().value<WidgetListSourceKey>(), WidgetListSource::upcoming());
}

TEST(WidgetViewTests, TheDotShowsTheNotesStateInTheAccent) {
    const PinnedClock clock("2026-12-14T12:00:00Z");
    // The two flags choose the image together. Being on the Ondrix also makes it 18 points high
    // instead of 15, while completion changes only the picture and not the size.
    const struct {
        bool onTheOndrix, completed;
        const char *image;
        QSizeF size;
    } cases[] = {
        {false, false, "simpleDotOutline", {15, 15}},
        {false, true, "markAsDone", {15, 15}},
        {true, false, "simpleDot", {15, 18}},
        {true, true, "simpleCheckboxDot", {15, 18}},
    };
    WidgetNoteList list = listOf({});
    list.setAccentColor(WidgetColor(0.1, 0.5, 0.9, 1.0));
    for (const auto &c : cases) {
        // The extra parentheses keep the comma inside the braces from splitting the macro's
        // arguments.
        EXPECT_EQ(dotImage(c.onTheOndrix, c.completed, 15.0), (DotImage{c.image, c.size}));
        EXPECT_TRUE(widgetartwork::hasNamedImage(QString::fromLatin1(c.image)));
        WidgetNote n = note("N1");
        n.setIsOnTheOndrix(c.onTheOndrix);
        n.setIsCompleted(c.completed);
        // Replaces the note of the previous case, while the accent set before the loop stays on
        // the list.
        list.setNotes({n});
        for (const WidgetFamily family : {WidgetFamily::systemSmall, WidgetFamily::systemMedium}) {
            const LaidOutView root = laidOut(list, family);
            const LaidOutView *dot = root.find("onTheOndrixDot");
            ASSERT_NE(dot, nullptr);
            EXPECT_EQ(dot->view().image.name, QString::fromLatin1(c.image));
            EXPECT_EQ(dot->frame.size(), c.size);
            ASSERT_TRUE(dot->view().image.tint.has_value());
            // QColor stores its channels as integers, so 0.9 comes back only nearly equal. Blue is
            // enough to tell this accent apart, as 0.9 was set on the list above.
            EXPECT_NEAR(dot->view().image.tint->blueF(), 0.9, 1e-4);
            const QImage drawn = dot->view().image.draw(dot->frame.size(), 2.0);
            // The image is drawn at scale 2, so 15 by 18 points are 30 by 36 pixels. The
            // device-independent size divides the scale out again and must equal the size in the
            // table.
            EXPECT_EQ(drawn.deviceIndependentSize(), c.size);
        }
    }
}

TEST(WidgetViewTests, DateTextsShowTheStartRelativeToTodayWithTimeOnlyForCalendarNotes) {
    const PinnedClock clock("2026-12-14T12:00:00Z");  // 13:00 in Berlin
    // Days are counted in the pinned zone, not in UTC. Berlin is one hour ahead in December, so
    // 23:30Z on the 14th is 00:30 on the 15th and reads "Tomorrow". The 18th is four days away and
    // falls back to the short date of the en_US locale.
    const struct {
        const char *start;
        bool linked;
        const char *expected;   // exact, or the start of the text when `withTime`
        bool withTime;
    } cases[] = {
        {"2026-12-14T17:24:00Z", false, "Today", false},
        {"2026-12-15T17:24:00Z", false, "Tomorrow", false},
        {"2026-12-13T17:24:00Z", false, "Yesterday", false},
        {"2026-12-18T17:24:00Z", false, "12/18/26", false},
        {"2026-12-15T17:24:00Z", true, "Tomorrow", true},
        {"2026-12-14T23:30:00Z", false, "Tomorrow", false},  // already the next day in Berlin
    };
    for (const auto &c : cases) {
        WidgetNote n = note("N1");
        n.setStartDate(*orvex::dateWithStringValue(QString::fromLatin1(c.start)));
        n.setIsLinkedToCalendarEvent(c.linked);
        const std::optional<QString> text = dateText(n);
        ASSERT_TRUE(text.has_value());
        if (c.withTime) {
            EXPECT_TRUE(text->startsWith(QString::fromLatin1(c.expected))) << text->toStdString();
            // 17:24Z is 18:24 in Berlin, which en_US writes on the twelve-hour clock as 6:24. What
            // stands between day and time is left open.
            EXPECT_TRUE(text->contains("6:24")) << text->toStdString();
        } else {
            EXPECT_EQ(*text, QString::fromLatin1(c.expected));
        }
        for (const WidgetFamily family : {WidgetFamily::systemSmall, WidgetFamily::systemLarge}) {
            const LaidOutView root = laidOut(listOf({n}), family);
            const LaidOutView *shown = root.find("dateText");
            ASSERT_NE(shown, nullptr);
            // The views must show the helper's text in full and unchanged, in the card as well as
            // in the rows.
            EXPECT_EQ(shown->shownText(), *text);
        }
    }
    // Neither the end date nor the last edit stands in for a missing start. The date view is then
    // left out altogether, rather than laid out with an empty text.
    WidgetNote undated = note("N2");
    undated.setEndDate(clock.now());
    undated.setLastEditedDate(clock.now());
    EXPECT_EQ(dateText(undated), std::nullopt);
    EXPECT_EQ(laidOut(listOf({undated}), WidgetFamily::systemSmall).find("dateText"), nullptr);
    EXPECT_EQ(laidOut(listOf({undated}), WidgetFamily::systemMedium).find("dateText"), nullptr);
}

TEST(WidgetViewTests, DatesAndIconsTakeTheEntrysAccentOrTheDefault) {
    const PinnedClock clock("2026-12-14T12:00:00Z");
    WidgetNote n = note("N1");
    n.setStartDate(clock.now());
    WidgetNoteList list = listOf({n});
    // The list has no accent yet, so laidOut falls back to the default. The same list is laid out
    // again below once it has one, and only the accent differs between the two.
    const LaidOutView plain = laidOut(list, WidgetFamily::systemMedium);
    EXPECT_EQ(plain.find("dateText")->view().foreground, viewColor(WidgetColor::defaultAccent()));
    list.setAccentColor(WidgetColor(0.2, 0.3, 0.4, 1.0));
    const LaidOutView own = laidOut(list, WidgetFamily::systemMedium);
    EXPECT_EQ(own.find("dateText")->view().foreground, viewColor(WidgetColor(0.2, 0.3, 0.4, 1.0)));
}

TEST(WidgetViewTests, CalendarNotesShowTheIconBeforeTheDate) {
    const PinnedClock clock("2026-12-14T12:00:00Z");
    WidgetNote n = note("N1");
    n.setStartDate(clock.now());
    n.setIsLinkedToCalendarEvent(true);
    // The sides are upper limits and not exact sizes, as the drawing need not be square: the
    // checks below accept a frame that is smaller in either direction.
    const struct {
        WidgetFamily family;
        double side;
    } cases[] = {{WidgetFamily::systemSmall, 14}, {WidgetFamily::systemMedium, 12}, {WidgetFamily::systemLarge, 14}};
    for (const auto &c : cases) {
        const LaidOutView root = laidOut(listOf({n}), c.family);
        const LaidOutView *icon = root.find("calendarLinkIcon");
        const LaidOutView *date = root.find("dateText");
        // Both pointers are needed for the comparisons below, so a missing icon or date ends the
        // test here.
        ASSERT_TRUE(icon && date);
        EXPECT_LE(icon->frame.width(), c.side);
        EXPECT_LE(icon->frame.height(), c.side);
        EXPECT_EQ(icon->view().image.name, QStringLiteral("calendarLink"));
        if (c.family == WidgetFamily::systemSmall)
            EXPECT_LT(date->frame.right(), icon->frame.left());  // the date, then the icon at the trailing edge
        else
            EXPECT_LT(icon->frame.right(), date->frame.left());  // the icon, then the date
    }
    // Linked but without a start: the icon alone, at the card's trailing edge.
    WidgetNote undated = note("N2");
    undated.setIsLinkedToCalendarEvent(true);
    const LaidOutView small = laidOut(listOf({undated}), WidgetFamily::systemSmall);
    ASSERT_NE(small.find("calendarLinkIcon"), nullptr);
    // The card is 170 wide with a padding of 12, so its content ends at 158.
    EXPECT_NEAR(small.find("calendarLinkIcon")->frame.right(), 170.0 - 12.0, 0.5);
    EXPECT_EQ(small.find("dateText"), nullptr);
}

TEST(WidgetViewTests, TheCardGivesTheTitleItsLinesBeforeTheSample) {
    const PinnedClock clock("2026-12-14T12:00:00Z");
    // Title, sample and project are all too long on purpose, so that they compete for the height
    // of the card and each has to be cut or limited.
    WidgetNote n = note("N1", QStringLiteral("A title that is far too long to fit on three lines of a small widget card, "
                                             "however we try to squeeze it in"));
    n.setSampleContentText(QStringLiteral("The sample text goes on and on with the note's first paragraph, which is long "
                                          "enough to fill many more lines than the card has room for."));
    n.setProjectTitle(QStringLiteral("A project title that never fits on one line of the card"));
    n.setStartDate(clock.now());
    const LaidOutView root = laidOut(listOf({n}), WidgetFamily::systemSmall);
    const LaidOutView *title = root.find("noteTitle");
    const LaidOutView *sample = root.find("sampleText");
    const LaidOutView *project = root.find("projectTitle");
    const LaidOutView *date = root.find("dateInfo");
    ASSERT_TRUE(title && sample && project && date);
    // The title gets its full three lines even though the sample could use the room as well.
    EXPECT_EQ(title->text.lines.size(), 3);
    EXPECT_TRUE(title->shownText().contains(QChar(0x2026)));
    EXPECT_TRUE(title->shownText().startsWith("A title"));
    // The beginning and the end both survive around the ellipsis, so the title is cut in the
    // middle.
    EXPECT_TRUE(title->shownText().endsWith("in"));
    EXPECT_GE(sample->text.lines.size(), 1);
    // The sample makes do with what the title leaves: at least one line, and four at most.
    EXPECT_LE(sample->text.lines.size(), 4);
    EXPECT_EQ(project->text.lines.size(), 1);
    // However long the sample is, at least 4 points stay free between it and the date.
    EXPECT_GE(date->frame.top() - sample->frame.bottom(), 4.0);
    // The date must end above the bottom padding, at 170 - 12 = 158, and the project must start
    // below the top padding of 12. Together they show that the long texts do not push the content
    // out of the card. Half a point is allowed for rounding.
    EXPECT_LE(date->frame.bottom(), 170.0 - 12.0 + 0.5);
    EXPECT_GE(root.find("projectInfo")->frame.top(), 12.0 - 0.5);
}

TEST(WidgetViewTests, ListTitlesComeFromTheEntryOrTheDefault) {
    const PinnedClock clock("2026-12-14T12:00:00Z");
    WidgetNoteList list = listOf(notes(2));
    // Until a title is set, the list shows the localized default.
    EXPECT_EQ(shownTexts(laidOut(list, WidgetFamily::systemMedium), "listTitle"),
              QStringList{orvex::localized("widgetextension.upcomingWidgetTitle")});
    // A title that was set but is empty counts as a title: the view shows an empty text and does
    // not go back to the default.
    list.setTitle(QString());
    EXPECT_EQ(shownTexts(laidOut(list, WidgetFamily::systemMedium), "listTitle"), QStringList{QString()});
    list.setTitle(QStringLiteral("Today"));
    EXPECT_EQ(shownTexts(laidOut(list, WidgetFamily::systemLarge), "listTitle"), QStringList{"Today"});
    const LaidOutView large = laidOut(list, WidgetFamily::systemLarge);
    // The header grows with the family: the icon has a side of 26 when large and 17 when medium.
    EXPECT_EQ(large.find("applicationIcon")->frame.size(), QSizeF(26, 26));
    EXPECT_EQ(large.find("listTitle")->view().font, widgetui::FontSpec::system(22, widgetui::FontWeight::light));
    EXPECT_EQ(laidOut(list, WidgetFamily::systemMedium).find("applicationIcon")->frame.size(), QSizeF(17, 17));
}

TEST(WidgetViewTests, NotesWhoseLinkCannotBeFormedAreShownWithoutOne) {
    const PinnedClock clock("2026-12-14T12:00:00Z");
    // The question mark would start a query if the first identifier were put into a URL, so no
    // link is made from it. The note itself still has to appear.
    const QList<WidgetNote> unsafe{note("X?delete=1", "Unsafe"), note("N2", "Safe")};
    const LaidOutView small = laidOut(listOf(unsafe), WidgetFamily::systemSmall);
    EXPECT_EQ(shownTexts(small, "noteTitle"), QStringList{"Unsafe"});
    // The card's middle leads nowhere, and the second note's link does not step in for the first.
    EXPECT_EQ(widgetui::urlAt(small, QPointF(85, 85)), std::nullopt);
    const LaidOutView medium = laidOut(listOf(unsafe), WidgetFamily::systemMedium);
    EXPECT_EQ(shownTexts(medium, "noteTitle"), (QStringList{"Unsafe", "Safe"}));
    const QList<widgetui::LinkArea> links = widgetui::linkAreas(medium);
    // Only N2 gets a link area. The row without a link neither removes its neighbour's link nor
    // leaves an empty entry in the list.
    ASSERT_EQ(links.size(), 1);
    EXPECT_EQ(links.first().url, QUrl("ondrix://note/N2"));
}
