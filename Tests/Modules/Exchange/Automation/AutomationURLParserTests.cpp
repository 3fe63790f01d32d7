/*
 * Feeds URL texts to the parser and compares each result, flattened to one line of text, with an
 * expected line. The describe overloads build that line from the inside out: targets, day ranges
 * and single changes, then a whole update, then the automation; outcome adds the callbacks or the
 * failure reason. Because changes print in their stored order, an expected line checks order as
 * well as content. The fixture sets a default time zone and the large table test also fixes the
 * current time; both have to be undone afterwards, or later tests could read other days.
 */
#include "Automation/AutomationURLParser.h"
#include "OrvexFoundation/Dates/DateFunctions.h"
#include "Platform/Dates/TimeZone.h"
#include <QUrl>
#include "Support/TestSupport.h"

using ondrix::Automation;
using ondrix::AutomationURLParser;
using QueryName = AutomationURLParser::QueryName;

namespace {

// The words are picked by the number of the kind, so they must stay in the order of the
// enumeration; a kind added there needs its word at the same position, or the index runs past the
// end. A note prints its project after a bar and a template its input, giving note(T|P) and
// template(Daily|in).
QString describe(const Automation::Target &target) {
    static const char *const kinds[] = {"identifier", "title", "category", "project", "note", "template"};
    QString text = QString::fromLatin1(kinds[int(target.kind())]) + u'(' + target.text();
    if (target.kind() == Automation::Target::Kind::note)
        text += u'|' + target.inProject();
    if (target.input())
        text += u'|' + *target.input();
    return text + u')';
}

QString describe(const std::optional<Automation::Target> &target) { return target ? describe(*target) : "none"; }

QString describe(const std::optional<orvex::DayRange> &range) {
    if (!range)
        return QStringLiteral("none");
    return range->start().stringValue() + QStringLiteral("..") + range->end().stringValue();
}

QString describe(const Automation::SectionUpdate::Change &change) {
    using U = Automation::SectionUpdate;
    // The final branch catches whatever the others do not name, which is the footnote flag. A new
    // kind of change therefore needs its own branch, or it could be printed as a footnote if it
    // has a value member too.
    return std::visit(
        [](const auto &c) -> QString {
            using C = std::decay_t<decltype(c)>;
            // With if constexpr only the matching branch is compiled for a type, so a branch may
            // use members that other types lack. C has lost its const and reference through
            // decay_t; without that no comparison would match. Flags print as 1 or 0, and an
            // attachment's style and size as enumeration numbers or none.
            if constexpr (std::is_same_v<C, U::Text>)
                return "text:" + c.text;
            else if constexpr (std::is_same_v<C, U::RichText>)
                return "richText";
            else if constexpr (std::is_same_v<C, U::Attachment>)
                return QStringLiteral("attachment:%1:%2:%3:%4")
                    .arg(c.filename, QString::fromLatin1(c.data))
                    .arg(c.displayStyle ? QString::number(int(*c.displayStyle)) : "none")
                    .arg(c.displaySize ? QString::number(int(*c.displaySize)) : "none");
            else if constexpr (std::is_same_v<C, U::Type>)
                return "type:" + ondrix::caseName(c.type);
            else if constexpr (std::is_same_v<C, U::Title>)
                return "title:" + c.title;
            else if constexpr (std::is_same_v<C, U::DayRange>)
                return "dayRange:" + describe(c.dayRange);
            else if constexpr (std::is_same_v<C, U::Event>)
                return "event:" + c.title + (c.startDate ? "@start" : "");
            else if constexpr (std::is_same_v<C, U::Collapsed>)
                return QStringLiteral("collapsed:%1").arg(c.value);
            else if constexpr (std::is_same_v<C, U::Completed>)
                return QStringLiteral("completed:%1").arg(c.value);
            else if constexpr (std::is_same_v<C, U::Pinned>)
                return QStringLiteral("pinned:%1").arg(c.value);
            else
                return QStringLiteral("footnote:%1").arg(c.value);
        },
        change);
}

QString describe(const Automation::SectionUpdate &update) {
    QStringList parts;
    for (const auto &change : update.contentChanges())
        parts.append(describe(change));
    return u'[' + parts.join(u',') + u']';
}

QString describe(const Automation &automation) {
    return std::visit(
        [](const auto &a) -> QString {
            using A = std::decay_t<decltype(a)>;
            if constexpr (std::is_same_v<A, Automation::OpenSearch>)
                return "openSearch " + a.query.value_or("none");
            else if constexpr (std::is_same_v<A, Automation::OpenOverview>)
                return "openOverview " + describe(a.smartOverview);
            else if constexpr (std::is_same_v<A, Automation::OpenDocument>)
                return "openDocument " + describe(a.document);
            else if constexpr (std::is_same_v<A, Automation::OpenSection>)
                return "openSection " + describe(a.section);
            else if constexpr (std::is_same_v<A, Automation::CreateCategory>)
                return "createCategory " + describe(a.category);
            else if constexpr (std::is_same_v<A, Automation::CreateDocument>) {
                QStringList titles;
                // std::get throws if a project change is not a title, so this loop relies on
                // titles being the one kind that occurs in these cases.
                for (const auto &change : a.content.contentChanges())
                    titles.append("title:" + std::get<Automation::DocumentUpdate::Title>(change).title);
                return QStringLiteral("createDocument %1 [%2] select=%3")
                    .arg(describe(a.document), titles.join(u','))
                    .arg(a.select);
            } else if constexpr (std::is_same_v<A, Automation::AppendToSection>)
                return QStringLiteral("append %1 %2 select=%3").arg(describe(a.section), describe(a.content)).arg(a.select);
            else if constexpr (std::is_same_v<A, Automation::ReplaceSection>)
                return QStringLiteral("replace %1 %2 select=%3").arg(describe(a.section), describe(a.content)).arg(a.select);
            else if constexpr (std::is_same_v<A, Automation::CreateSection>)
                return QStringLiteral("createSection %1 %2 template=%3 select=%4")
                    .arg(describe(a.document), describe(a.content), describe(a.templateTarget))
                    .arg(a.select);
            else if constexpr (std::is_same_v<A, Automation::OpenOnTheOndrixOverview>)
                return "openOnTheOndrixOverview";
            else
                return "openTodayOverview";
        },
        automation.value());
}

/// One line per outcome: the automation read, or the reason with the error callback.
QString outcome(const AutomationURLParser::ParseResult &result) {
    // get_if gives null for a successful result, which then goes on to the std::get below. A
    // failure prints its reason, an arrow and the error callback or none.
    if (const auto *failure = std::get_if<AutomationURLParser::Failure>(&result))
        return failure->reason + " -> " + failure->errorCallbackURL.value_or("none");
    const auto &request = std::get<AutomationURLParser::Success>(result).request;
    QString text = describe(request.automation);
    // Callbacks are printed just when present, so an expected line without success= or error= also
    // checks that none was kept.
    if (request.successCallback)
        text += " success=" + *request.successCallback;
    if (request.failureCallback)
        text += " error=" + *request.failureCallback;
    return text;
}

class AutomationURLParserTests : public ::testing::Test {
protected:
    // One instant falls on different days in different zones, so a fixed default keeps the
    // expected days independent of the machine's setting.
    void SetUp() override {
        platform::TimeZone::setDefault(platform::TimeZone::withIdentifier(QStringLiteral("Europe/Berlin")));
    }
    // Runs after a failed assertion too, so the override does not reach tests outside this
    // fixture.
    void TearDown() override { platform::TimeZone::setDefault(std::nullopt); }
};

} // namespace

TEST_F(AutomationURLParserTests, URLsGiveTheirAutomationOrTheFirstErrorInOrder) {
    // An identifier wins over a title, and for open-project the project title wins over the
    // category title, which wins over a plain title. A repeated key counts with its last value:
    // title=A&title=B gives B, and title=A&title leaves no target. Select is turned off by false
    // in any of the tested spellings, while an empty or other value leaves it on. The flags for
    // note content are stricter, so collapsed=TRUE and pinned=1 add no change.
    const struct { const char *url; const char *expected; } cases[] = {
        // scheme, host and action
        {"ondrix://x-callback-url/today", "openTodayOverview"},
        {"ondrix-notes://x-callback-url/on-the-ondrix", "openOnTheOndrixOverview"},
        {"ondrixdev://x-callback-url/open-search?query=a+b%20c", "openSearch a+b c"},
        {"ondrix://x-callback-url/open-search", "openSearch none"},
        {"Ondrix://x-callback-url/today", "The scheme used is not for Ondrix -> none"},
        {"https://x-callback-url/today", "The scheme used is not for Ondrix -> none"},
        {"ondrix:today", "This is not an x-callback-url -> none"},
        {"ondrix://X-CALLBACK-URL/today", "This is not an x-callback-url -> none"},
        {"ondrix://x-callback-url", "Unrecognized action -> none"},
        {"ondrix://x-callback-url/", "Unrecognized action -> none"},
        {"ondrix://x-callback-url/Today", "Unrecognized action -> none"},
        {"ondrix://x-callback-url/a/b/open-note?identifier=N1", "openSection identifier(N1)"},
        {"ondrix://x-callback-url/today/", "openTodayOverview"},
        {"not a url", "An invalid URL was found -> none"},
        // targets
        {"ondrix://x-callback-url/open-note", "Could not find the target of the action -> none"},
        {"ondrix://x-callback-url/open-note?identifier=", "openSection identifier()"},
        {"ondrix://x-callback-url/open-note?title=T&project-title=P", "openSection note(T|P)"},
        {"ondrix://x-callback-url/open-project?title=T&category-title=C", "openDocument category(C)"},
        {"ondrix://x-callback-url/open-note?identifier=I&title=T", "openSection identifier(I)"},
        {"ondrix://x-callback-url/open-overview?title=T", "openOverview title(T)"},
        {"ondrix://x-callback-url/open-project?project-title=P&category-title=C", "openDocument project(P)"},
        {"ondrix://x-callback-url/open-note?title=A&title=B", "openSection title(B)"},
        {"ondrix://x-callback-url/open-note?title=A&title", "Could not find the target of the action -> none"},
        {"ondrix://x-callback-url/open-note?Title=A", "Could not find the target of the action -> none"},
        {"ondrix://x-callback-url/create-category", "createCategory none"},
        {"ondrix://x-callback-url/create-category?title=C", "createCategory title(C)"},
        // projects
        {"ondrix://x-callback-url/create-project?title=T", "createDocument title(T) [title:T] select=1"},
        {"ondrix://x-callback-url/create-project", "createDocument none [] select=1"},
        {"ondrix://x-callback-url/create-project?title=T&select=FALSE", "createDocument title(T) [title:T] select=0"},
        {"ondrix://x-callback-url/create-project?select=", "createDocument none [] select=1"},
        {"ondrix://x-callback-url/create-project?select=no", "createDocument none [] select=1"},
        // notes
        {"ondrix://x-callback-url/create-note?project-title=P&title=T",
         "createSection note(T|P) [title:T] template=none select=1"},
        {"ondrix://x-callback-url/create-note?title=T", "createSection title(T) [title:T] template=none select=1"},
        {"ondrix://x-callback-url/create-note?attachment=&filename=x",
         "Could not find the target of the action -> none"},
        {"ondrix://x-callback-url/create-note?identifier=P&text=a%26b&on-the-ondrix=true&collapsed=false"
         "&completed=true&pinned=false&footnote=true&template-name=Daily&template-input=in",
         "createSection identifier(P) [text:a&b,type:onTheOndrix,collapsed:0,completed:1,pinned:0,footnote:1] "
         "template=template(Daily|in) select=1"},
        {"ondrix://x-callback-url/create-note?identifier=P&collapsed=TRUE&pinned=1&on-the-ondrix=false",
         "createSection identifier(P) [type:regular] template=none select=1"},
        {"ondrix://x-callback-url/create-note?identifier=P&template-name=Daily",
         "createSection identifier(P) [] template=template(Daily) select=1"},
        {"ondrix://x-callback-url/append-to-note?identifier=N&text=more&select=False",
         "append identifier(N) [text:more] select=0"},
        {"ondrix://x-callback-url/replace-note?title=N&text=new", "replace title(N) [title:N,text:new] select=1"},
        {"ondrix://x-callback-url/replace-note?text=new", "Could not find the target of the action -> none"},
        // day ranges and events
        {"ondrix://x-callback-url/append-to-note?identifier=N&date=2026-12-13",
         "append identifier(N) [dayRange:2026-12-13..2026-12-13] select=1"},
        {"ondrix://x-callback-url/append-to-note?identifier=N&start-date=2026-12-13&end-date=2026-12-15&date=2027-01-01",
         "append identifier(N) [dayRange:2026-12-13..2026-12-15] select=1"},
        {"ondrix://x-callback-url/append-to-note?identifier=N&start-date=2026-12-13&end-date=soon",
         "append identifier(N) [dayRange:2026-12-13..2026-12-13] select=1"},
        {"ondrix://x-callback-url/append-to-note?identifier=N&end-date=2026-12-15", "append identifier(N) [] select=1"},
        {"ondrix://x-callback-url/append-to-note?identifier=N&start-date=whenever&date=2026-12-14",
         "append identifier(N) [dayRange:2026-12-14..2026-12-14] select=1"},
        {"ondrix://x-callback-url/append-to-note?identifier=N&date=2026-12-13%2023:30",
         "append identifier(N) [dayRange:2026-12-13..2026-12-13] select=1"},
        {"ondrix://x-callback-url/append-to-note?identifier=N&event-title=Meet&start-date=2026-12-13%2010:00",
         "append identifier(N) [dayRange:2026-12-13..2026-12-13,event:Meet@start] select=1"},
        {"ondrix://x-callback-url/append-to-note?identifier=N&event-title=Meet&start-date=tomorrow",
         "append identifier(N) [dayRange:2026-12-16..2026-12-16,event:Meet] select=1"},
        // attachments
        {"ondrix://x-callback-url/append-to-note?identifier=N&attachment=Zm9v",
         "No filename provided for attachment -> none"},
        {"ondrix://x-callback-url/append-to-note?identifier=N&attachment=",
         "No filename provided for attachment -> none"},
        {"ondrix://x-callback-url/append-to-note?identifier=N&attachment=&filename=a.txt",
         "No attachment data found -> none"},
        {"ondrix://x-callback-url/append-to-note?identifier=N&attachment=Zm9v!&filename=a.txt",
         "Could not recognize the attachment encoding -> none"},
        {"ondrix://x-callback-url/append-to-note?identifier=N&attachment=Zm9%20v&filename=a.txt",
         "Could not recognize the attachment encoding -> none"},
        {"ondrix://x-callback-url/append-to-note?identifier=N&attachment=Zg&filename=a.txt",
         "Could not recognize the attachment encoding -> none"},
        {"ondrix://x-callback-url/append-to-note?identifier=N&attachment=Zm9v&filename=a.txt",
         "append identifier(N) [attachment:a.txt:foo:none:3] select=1"},
        {"ondrix://x-callback-url/append-to-note?identifier=N&attachment=Zm9v%2Bw%3D%3D&filename=a.txt"
         "&display-style=inline&display-size=tiny",
         "append identifier(N) [attachment:a.txt:foo\xfb:3:0] select=1"},
        {"ondrix://x-callback-url/append-to-note?identifier=N&attachment=Zm9v&filename=a&display-style=Inline"
         "&display-size=huge",
         "append identifier(N) [attachment:a:foo:none:3] select=1"},
        // callbacks
        {"ondrix://x-callback-url/today?x-success=app://done&x-error=app://failed",
         "openTodayOverview success=app://done error=app://failed"},
        {"ondrix://x-callback-url/today?x-success=not%20a%20url&x-error=app://failed",
         "openTodayOverview error=app://failed"},
        {"ondrix://x-callback-url/nothing?x-error=app://failed%3Fa%3D1%26b",
         "Unrecognized action -> app://failed?reason=Unrecognized%20action"},
        {"ONDRIX://x-callback-url/today?x-error=App://Failed/x", "The scheme used is not for Ondrix -> App://Failed/x?reason=The%20scheme%20used%20is%20not%20for%20Ondrix"},
        {"ondrix://x-callback-url/open-note?x-error=bad%20url", "Could not find the target of the action -> none"},
    };
    // Makes the row with tomorrow repeatable. Noon UTC on 15 December is 13:00 in Berlin, the same
    // day in both zones, so tomorrow is 2026-12-16.
    platform::Date::setNowProvider([] {
        return *orvex::dateWithStringValue(QStringLiteral("2026-12-15T12:00:00Z"));
    });
    // In the date rows a readable start-date wins over date, an unreadable one falls back to date,
    // and an end-date alone adds nothing. An unreadable end makes the range one day: start
    // 2026-12-13 with end soon gives 2026-12-13..2026-12-13. The event gets a start from a text
    // with a time, so 10:00 prints Meet@start, while tomorrow prints Meet.
    const AutomationURLParser parser;
    // Both texts go through Latin-1, as the attachment data does in describe, so a byte stays one
    // character. Zm9v%2Bw%3D%3D becomes Zm9v+w==, which is foo followed by the byte FB. Unpadded
    // Zg is refused. A size that is absent or unknown prints as 3, an unknown style as none.
    for (const auto &c : cases)
        EXPECT_EQ(outcome(parser.parse(QString::fromLatin1(c.url), std::nullopt)), QString::fromLatin1(c.expected))
            << c.url;
    // A failing EXPECT does not leave the function, so this line is reached after mismatches; an
    // ASSERT in the loop would return early and leave the fixed time in place for later tests.
    platform::Date::setNowProvider(nullptr);
}

TEST_F(AutomationURLParserTests, DefaultsFillOnlyWhatNewNotesAndProjectsLeaveOut) {
    // A default counts when its key can read the type and value: collapsed takes the bool, pinned
    // the text false, date a whole range. The text yes is no flag and a Date does not fit
    // footnote, so neither appears in the results.
    const AutomationURLParser::DefaultValues defaults{
        {QueryName::title, QString("Default title")},
        {QueryName::text, QString("Default text")},
        {QueryName::collapsed, true},
        {QueryName::pinned, QString("false")},
        {QueryName::completed, QString("yes")},
        {QueryName::footnote, platform::Date()},            // a type the key does not take
        {QueryName::date, orvex::DayRange(orvex::Day(2026, 1, 2), orvex::Day(2026, 1, 4))},
        {QueryName::identifier, QString("never a target")},
    };
    // A key present in the URL shuts out its default even when its value cannot be used:
    // collapsed=maybe gives no collapsed change, and an empty text gives an empty text change. A
    // new project takes the title for its content while its target stays none. Appending and
    // replacing take no defaults, and the default identifier does not save open-note from a
    // missing target.
    const struct { const char *url; const char *expected; } cases[] = {
        {"ondrix://x-callback-url/create-note?identifier=P",
         "createSection identifier(P) [title:Default title,text:Default text,collapsed:1,pinned:0,"
         "dayRange:2026-01-02..2026-01-04] template=none select=1"},
        {"ondrix://x-callback-url/create-note?identifier=P&collapsed=maybe&text=&date=2026-12-13",
         "createSection identifier(P) [title:Default title,text:,pinned:0,dayRange:2026-12-13..2026-12-13] "
         "template=none select=1"},
        {"ondrix://x-callback-url/create-project", "createDocument none [title:Default title] select=1"},
        {"ondrix://x-callback-url/append-to-note?identifier=N", "append identifier(N) [] select=1"},
        {"ondrix://x-callback-url/replace-note?identifier=N", "replace identifier(N) [] select=1"},
        {"ondrix://x-callback-url/open-note", "Could not find the target of the action -> none"},
    };
    const AutomationURLParser parser;
    for (const auto &c : cases)
        EXPECT_EQ(outcome(parser.parse(QString::fromLatin1(c.url), defaults)), QString::fromLatin1(c.expected)) << c.url;

    // Start and end win over date among the defaults as they do in a URL, and they may be given as
    // texts: the range is 2026-03-01..2026-03-02 and 5 May goes unused.
    const AutomationURLParser::DefaultValues startOnly{{QueryName::startDate, QString("2026-03-01")},
                                                       {QueryName::endDate, QString("2026-03-02")},
                                                       {QueryName::date, QString("2026-05-05")}};
    EXPECT_EQ(outcome(parser.parse("ondrix://x-callback-url/create-note?identifier=P", startOnly)),
              "createSection identifier(P) [dayRange:2026-03-01..2026-03-02] template=none select=1");
}

TEST_F(AutomationURLParserTests, DayTextsReadNaturalLanguageFirstThenTheDateFormat) {
    const auto zone = platform::TimeZone::current();
    // Spells out the reading the parser has to match: natural language first, then the local date
    // and time format, whose instant becomes a day in the same zone. The expected line is computed
    // from this, so the test pins agreement between the two readings and not a certain day.
    const auto slowReading = [&](const QString &text) -> std::optional<orvex::Day> {
        if (auto day = orvex::Day::withNaturalLanguage(text, zone))
            return day;
        if (const auto date = orvex::dateWithStringValue(text, orvex::DateStringFormat::localDateTime))
            return orvex::Day::forDate(*date, zone);
        return std::nullopt;
    };
    const AutomationURLParser parser;
    for (const char *text : {"2026-12-13", "2026-12-13 10:00", "2026-12-13T23:59:59", "2026-01-01 00:00",
                             "2026-13-45", "2026-12-13 25:00", "2026-12-13 10:00Z", "Dec 13, 2026", "today", "soon"}) {
        const auto expected = slowReading(QString::fromLatin1(text));
        // Percent-encoding carries the spaces, colons and commas of the texts through the query as
        // part of one value.
        const QString url = "ondrix://x-callback-url/append-to-note?identifier=N&date=" +
                            QString::fromLatin1(QUrl::toPercentEncoding(QString::fromLatin1(text)));
        const QString day = expected ? expected->stringValue() : QString();
        // A text that neither reading understands must leave the update empty without making the
        // parse fail.
        EXPECT_EQ(outcome(parser.parse(url, std::nullopt)),
                  expected ? "append identifier(N) [dayRange:" + day + ".." + day + "] select=1"
                           : QStringLiteral("append identifier(N) [] select=1"))
            << text;
    }
}

TEST_F(AutomationURLParserTests, URLsOverTheSizeLimitAreInvalidWithoutBeingRead) {
    AutomationURLParser parser;
    parser.setMaximumURLLength(64);
    // The text is 55 characters plus 20 of padding, 75 against a limit of 64. It carries a usable
    // x-error, so the expected none shows that even the callback is left out once the limit is
    // passed.
    const QString url = QStringLiteral("ondrix://x-callback-url/today?x-error=app://failed&pad=") + QString(20, u'x');
    ASSERT_GT(url.size(), 64);
    EXPECT_EQ(outcome(parser.parse(url, std::nullopt)), "An invalid URL was found -> none");
    // A URL exactly as long as the limit is accepted, so the limit is inclusive.
    parser.setMaximumURLLength(url.size());
    EXPECT_EQ(outcome(parser.parse(url, std::nullopt)), "openTodayOverview error=app://failed");
}

TEST(AutomationURLParserQueryNameTests, RawValuesAreExact) {
    // The texts are the spellings used in a URL and not the enumerator names: template-name maps
    // to templateTitle, while the text templateTitle itself gives nothing, and neither does Title
    // with a capital.
    const struct { const char *text; std::optional<QueryName> expected; } cases[] = {
        {"template-name", QueryName::templateTitle}, {"x-success", QueryName::successCallback},
        {"reason", QueryName::reason}, {"on-the-ondrix", QueryName::onTheOndrix},
        {"Title", std::nullopt}, {"templateTitle", std::nullopt}, {"", std::nullopt},
    };
    for (const auto &c : cases) {
        // The empty type_identity tag tells fromRawValue which enumeration to read, since a return
        // type takes no part in choosing an overload.
        EXPECT_EQ(ondrix::fromRawValue(std::type_identity<QueryName>(), QString::fromLatin1(c.text)), c.expected) << c.text;
        if (c.expected) {
            EXPECT_EQ(ondrix::rawValue(*c.expected), QString::fromLatin1(c.text));
        }
    }
    EXPECT_EQ(AutomationURLParser::ondrixURLSchemes(), QStringList({"ondrix", "ondrixdev", "ondrix-notes"}));
}
