/*
 * Splits the URL, checks scheme, host and action in turn, and lets a Reader turn the query items
 * into targets and changes for that action. A problem found on the way is thrown as an
 * AutomationURLParserError, which parse alone catches and turns into a Failure. Both callbacks are
 * read before that work starts, so a failing request can still report its reason. Defaults reach
 * only the content of create-project and create-note; targets, templates and selection come from
 * the URL alone.
 */
#include "Automation/AutomationURLParser.h"
#include <array>
#include "Automation/AutomationURLParserError.h"
#include "Automation/StrictBase64.h"
#include "Automation/URLComponents.h"
#include "Models/InternalLink.h"
#include "OrvexFoundation/Dates/DateFunctions.h"
#include "Platform/Dates/TimeZone.h"

namespace ondrix {

namespace {

using QueryName = AutomationURLParser::QueryName;
using Error = AutomationURLParserError;

// A name added at the end of the enum needs a row and a larger size here, since the check below
// only compares rows that exist. rawValue and fromRawValue search this same table, so a changed
// text takes effect in both directions.
constexpr std::array<std::pair<QueryName, const char16_t *>, 25> queryNames{{
    {QueryName::identifier, u"identifier"},
    {QueryName::title, u"title"},
    {QueryName::categoryTitle, u"category-title"},
    {QueryName::projectTitle, u"project-title"},
    {QueryName::templateTitle, u"template-name"},
    {QueryName::templateInput, u"template-input"},
    {QueryName::date, u"date"},
    {QueryName::startDate, u"start-date"},
    {QueryName::endDate, u"end-date"},
    {QueryName::eventTitle, u"event-title"},
    {QueryName::text, u"text"},
    {QueryName::attachment, u"attachment"},
    {QueryName::displayStyle, u"display-style"},
    {QueryName::displaySize, u"display-size"},
    {QueryName::filename, u"filename"},
    {QueryName::onTheOndrix, u"on-the-ondrix"},
    {QueryName::collapsed, u"collapsed"},
    {QueryName::completed, u"completed"},
    {QueryName::pinned, u"pinned"},
    {QueryName::footnote, u"footnote"},
    {QueryName::select, u"select"},
    {QueryName::query, u"query"},
    {QueryName::reason, u"reason"},
    {QueryName::successCallback, u"x-success"},
    {QueryName::errorCallback, u"x-error"},
}};

// Items are read by indexing this table with the name's value.
static_assert([] {
    for (size_t index = 0; index < queryNames.size(); ++index) {
        if (size_t(queryNames[index].first) != index)
            return false;
    }
    return true;
}());

enum class Action {
    onTheOndrix, today, openOverview, openSearch, openProject, openNote, createCategory, createProject, createNote,
    appendToNote, replaceNote,
};

// Searched by text and never indexed, so unlike the query names the order of these rows carries no
// meaning.
constexpr std::array<std::pair<Action, const char16_t *>, 11> actions{{
    {Action::onTheOndrix, u"on-the-ondrix"},
    {Action::today, u"today"},
    {Action::openOverview, u"open-overview"},
    {Action::openSearch, u"open-search"},
    {Action::openProject, u"open-project"},
    {Action::openNote, u"open-note"},
    {Action::createCategory, u"create-category"},
    {Action::createProject, u"create-project"},
    {Action::createNote, u"create-note"},
    {Action::appendToNote, u"append-to-note"},
    {Action::replaceNote, u"replace-note"},
}};

// The comparison is exact, letter case included: "today" is found, "Today" gives none and ends as
// an unsupported action.
std::optional<Action> actionWithPathComponent(const QString &component) {
    for (const auto &[action, text] : actions) {
        if (component == QStringView(text))
            return action;
    }
    return std::nullopt;
}

/// Reads one URL: the split URL, the defaults in force (none for actions
/// that ignore them) and the time zone days are read in.
class Reader {
public:
    // Nothing is copied: the items, the defaults and the zone must outlive the reader.
    // readAutomation keeps the items and the zone as locals for this reason.
    Reader(const QList<URLComponents::EncodedQueryItem> &items, const AutomationURLParser::DefaultValues *defaults,
           const platform::TimeZone &zone)
        : m_items(items), m_defaults(defaults), m_zone(zone) {}

    // Looks in the URL only. Methods that accept defaults ask here first and turn to defaultValue
    // when the item is missing.
    std::optional<QString> item(QueryName name) const {
        return URLComponents::queryValue(m_items, QStringView(queryNames[size_t(name)].second));
    }

    // The pointer leads into the caller's map and is null both when no defaults are in force and
    // when the key has no entry.
    const AutomationURLParser::DefaultValue *defaultValue(QueryName name) const {
        if (!m_defaults)
            return nullptr;
        const auto found = m_defaults->find(name);
        return found == m_defaults->end() ? nullptr : &found->second;
    }

    std::optional<QString> textOrDefault(QueryName name) const {
        if (auto value = item(name))
            return value;
        // The type is tested before std::get, which would otherwise throw std::bad_variant_access
        // for, say, a Boolean default, and parse does not catch that.
        if (const auto *value = defaultValue(name); value && std::holds_alternative<QString>(*value))
            return std::get<QString>(*value);
        return std::nullopt;
    }

    // The most specific description wins: identifier, then title with project, project alone,
    // category, and last a bare title. With title "A" and category-title "B" the result is
    // category B, and the title plays no part in the target. Defaults are not consulted, so they
    // cannot redirect a request to another object.
    std::optional<Automation::Target> target() const {
        if (const auto identifier = item(QueryName::identifier))
            return Automation::Target::identifier(*identifier);
        const auto title = item(QueryName::title);
        const auto projectTitle = item(QueryName::projectTitle);
        if (title && projectTitle)
            return Automation::Target::note(*title, *projectTitle);
        if (projectTitle)
            return Automation::Target::project(*projectTitle);
        if (const auto categoryTitle = item(QueryName::categoryTitle))
            return Automation::Target::category(*categoryTitle);
        if (title)
            return Automation::Target::title(*title);
        return std::nullopt;
    }

    Automation::Target requiredTarget() const {
        if (auto found = target())
            return *found;
        throw Error(Error::Case::noTargetFound);
    }

    /// "false" in any letter case deselects; anything else, or nothing, selects.
    bool select() const {
        const auto value = item(QueryName::select);
        return !value || value->toLower() != QStringLiteral("false");
    }

    /// An item that is present decides alone, even when it cannot be read.
    std::optional<bool> flag(QueryName name) const {
        // With pinned=yes and a default of true the result is none, so no pinned change is added
        // at all.
        if (const auto value = item(name))
            return booleanText(*value);
        // A default may be a real Boolean or the text "true" or "false"; a date or day range
        // leaves the flag unset.
        if (const auto *value = defaultValue(name)) {
            if (const auto *boolean = std::get_if<bool>(value))
                return *boolean;
            if (const auto *text = std::get_if<QString>(value))
                return booleanText(*text);
        }
        return std::nullopt;
    }

    std::optional<orvex::Day> dayOfText(const QString &text) const {
        // An ISO day, alone or with a wall-clock time and no zone, names the
        // same day through both readings below; reading it directly spares
        // the costly natural-language reading for the most common texts.
        if (text.size() >= 10 && text[4] == u'-' && text[7] == u'-') {
            // The length test above comes first because indexing a shorter text at 4 or 7 would be
            // out of range. "2026-12-13" takes the first branch and "2026-12-13 10:00" the second;
            // a text that neither can read falls through to the slower readings.
            if (text.size() == 10) {
                if (auto day = orvex::Day::withStringValue(text))
                    return day;
            } else if (isLocalDateTime(text)) {
                if (const auto date = orvex::dateWithStringValue(text, orvex::DateStringFormat::localDateTime))
                    return orvex::Day::forDate(*date, m_zone);
            }
        }
        if (auto day = orvex::Day::withNaturalLanguage(text, m_zone))
            return day;
        // Last attempt, for date-times whose shape missed the direct path and which the
        // natural-language reading did not take either.
        if (const auto date = orvex::dateWithStringValue(text, orvex::DateStringFormat::localDateTime))
            return orvex::Day::forDate(*date, m_zone);
        return std::nullopt;
    }

    // As with flags, an unreadable item yields none and does not fall back to the default. A
    // default moment becomes the day it falls on in the reader's zone; a default day range is not
    // accepted for a single day.
    std::optional<orvex::Day> day(QueryName name) const {
        if (const auto value = item(name))
            return dayOfText(*value);
        if (const auto *value = defaultValue(name)) {
            if (const auto *date = std::get_if<platform::Date>(value))
                return orvex::Day::forDate(*date, m_zone);
            if (const auto *text = std::get_if<QString>(value))
                return dayOfText(*text);
        }
        return std::nullopt;
    }

    // A readable start day settles the range before "date" is looked at, and the end may then be
    // none. An end date without a start is not used. If the start is missing or unreadable, "date"
    // gets its turn.
    std::optional<orvex::DayRange> dayRange() const {
        if (const auto start = day(QueryName::startDate))
            return orvex::DayRange(*start, day(QueryName::endDate));
        // The URL's text and the default share one variant, so text from either source goes
        // through the same reading below.
        std::optional<AutomationURLParser::DefaultValue> date;
        if (const auto value = item(QueryName::date))
            date = *value;
        else if (const auto *value = defaultValue(QueryName::date))
            date = *value;
        if (!date)
            return std::nullopt;
        if (const auto *moment = std::get_if<platform::Date>(&*date))
            return orvex::DayRange::withDay(orvex::Day::forDate(*moment, m_zone));
        if (const auto *range = std::get_if<orvex::DayRange>(&*date))
            return *range;
        if (const auto *text = std::get_if<QString>(&*date)) {
            if (const auto single = dayOfText(*text))
                return orvex::DayRange::withDay(*single);
        }
        return std::nullopt;
    }

    // The order of the changes is fixed by this method, not by the order of items in the URL. The
    // title item can serve twice: target() may use it to find the note, and here it also becomes a
    // Title change. A flag or range that cannot be read adds nothing, leaving that property out of
    // the update.
    Automation::SectionUpdate sectionContent() const {
        Automation::SectionUpdate content;
        if (const auto title = textOrDefault(QueryName::title))
            content.add(Automation::SectionUpdate::Title{*title});
        if (const auto text = textOrDefault(QueryName::text))
            content.add(Automation::SectionUpdate::Text{*text});
        if (const auto onTheOndrix = flag(QueryName::onTheOndrix))
            content.add(Automation::SectionUpdate::Type{*onTheOndrix ? SectionType::onTheOndrix : SectionType::regular});
        if (const auto collapsed = flag(QueryName::collapsed))
            content.add(Automation::SectionUpdate::Collapsed{*collapsed});
        if (const auto completed = flag(QueryName::completed))
            content.add(Automation::SectionUpdate::Completed{*completed});
        if (const auto pinned = flag(QueryName::pinned))
            content.add(Automation::SectionUpdate::Pinned{*pinned});
        if (const auto footnote = flag(QueryName::footnote))
            content.add(Automation::SectionUpdate::Footnote{*footnote});
        // The range always holds a value here, so this reader never produces the DayRange change
        // that clears a note's day.
        if (const auto range = dayRange())
            content.add(Automation::SectionUpdate::DayRange{range});
        // The start-date item is read a second time, now as a moment: "2026-12-13 10:00" gives the
        // day for the range above and the time for the event. A start that does not match the
        // format leaves the event with its title only, and a default start date is not used for
        // it.
        if (const auto eventTitle = item(QueryName::eventTitle)) {
            std::optional<platform::Date> start;
            if (const auto startText = item(QueryName::startDate))
                start = orvex::dateWithStringValue(*startText, orvex::DateStringFormat::localDateTime);
            content.add(Automation::SectionUpdate::Event{*eventTitle, start});
        }
        if (const auto attachment = item(QueryName::attachment))
            content.add(attachmentChange(*attachment));
        return content;
    }

    // The order of the checks decides which reason is reported: a request lacking both file name
    // and data is told about the file name.
    Automation::SectionUpdate::Attachment attachmentChange(const QString &encoded) const {
        const auto filename = item(QueryName::filename);
        if (!filename)
            throw Error(Error::Case::missingAttachmentFilename);
        if (encoded.isEmpty())
            throw Error(Error::Case::emptyAttachmentData);
        const auto data = strictBase64Decoded(encoded);
        // Text that does not decode and text that decodes to no bytes are reported alike.
        if (!data || data->isEmpty())
            throw Error(Error::Case::unsupportedAttachmentEncoding);
        // An unknown style is no error; it stays none, just like a missing one.
        std::optional<Attachment::DisplayStyle> style;
        if (const auto text = item(QueryName::displayStyle)) {
            if (*text == QStringLiteral("full-width"))
                style = Attachment::DisplayStyle::fullWidth;
            else if (*text == QStringLiteral("thumbnail"))
                style = Attachment::DisplayStyle::thumbnail;
            else if (*text == QStringLiteral("thumbnail-with-details"))
                style = Attachment::DisplayStyle::thumbnailWithDetails;
            else if (*text == QStringLiteral("inline"))
                style = Attachment::DisplayStyle::inline_;
        }
        std::optional<Attachment::DisplaySize> size;
        if (const auto text = item(QueryName::displaySize))
            size = Attachment::displaySizeWithString(*text);
        // Size differs from style in that it is never left open: without a usable size it becomes
        // large.
        return {*data, *filename, style, size.value_or(Attachment::DisplaySize::large)};
    }

private:
    /// "2026-12-13 10:00", "2026-12-13T10:00:05": digits where the form has them.
    static bool isLocalDateTime(const QString &text) {
        // Longest accepted shape, 19 characters; a 16-character text is compared with its
        // beginning, so the seconds are optional.
        static const QString form = QStringLiteral("0000-00-00 00:00:00");
        // The length is tested first, which keeps the access to position 10 in range.
        if ((text.size() != 16 && text.size() != 19) || (text[10] != u' ' && text[10] != u'T'))
            return false;
        for (qsizetype index = 0; index < text.size(); ++index) {
            if (index == 10)
                continue;
            // isDigit also accepts digits of other scripts, hence the upper bound at '9'. Only the
            // shape is tested: "2026-99-99 10:00" passes and is left to the date reading.
            if (form[index] == u'0' ? !text[index].isDigit() || text[index].unicode() > u'9' : text[index] != form[index])
                return false;
        }
        return true;
    }

    // Exact lower-case words only: "TRUE" and "1" give none, whereas select() ignores letter case.
    static std::optional<bool> booleanText(const QString &text) {
        if (text == QStringLiteral("true"))
            return true;
        if (text == QStringLiteral("false"))
            return false;
        return std::nullopt;
    }

    const QList<URLComponents::EncodedQueryItem> &m_items;
    const AutomationURLParser::DefaultValues *m_defaults;
    const platform::TimeZone &m_zone;
};

// The checks run from the outside in, and the first one to fail supplies the reason. A URL with
// both a foreign scheme and an unknown action is reported for its scheme.
Automation readAutomation(const std::optional<URLComponents> &components,
                          const std::optional<AutomationURLParser::DefaultValues> &defaultValues) {
    if (!components)
        throw Error(Error::Case::invalidURL);
    const auto scheme = components->scheme();
    if (!scheme || !AutomationURLParser::ondrixURLSchemes().contains(*scheme))
        throw Error(Error::Case::schemeIsNotOndrix);
    const auto host = components->host();
    if (!host || *host != QStringLiteral("x-callback-url"))
        throw Error(Error::Case::hostIsNotXCallbackURL);
    const auto component = components->lastPathComponent();
    // A URL without a path component ends in the same error as one with an unknown action.
    const auto action = component ? actionWithPathComponent(*component) : std::nullopt;
    if (!action)
        throw Error(Error::Case::unsupportedAction);

    const auto items = components->encodedQueryItems();
    const auto zone = platform::TimeZone::current();
    // This reader has no defaults. It serves targets and selection for every action, and content
    // for append and replace, so defaults cannot alter an existing note.
    const Reader plain(items, nullptr, zone);
    const bool select = plain.select();
    switch (*action) {
    case Action::onTheOndrix:
        return Automation::OpenOnTheOndrixOverview{};
    case Action::today:
        return Automation::OpenTodayOverview{};
    case Action::openOverview:
        return Automation::OpenOverview{plain.requiredTarget()};
    case Action::openProject:
        return Automation::OpenDocument{plain.requiredTarget()};
    case Action::openNote:
        return Automation::OpenSection{plain.requiredTarget()};
    case Action::openSearch:
        return Automation::OpenSearch{plain.item(QueryName::query)};
    case Action::createCategory:
        return Automation::CreateCategory{plain.target()};
    case Action::createProject: {
        // A second reader over the same items, differing only in the defaults; it supplies the
        // title while the target still comes from the plain one.
        const Reader reader(items, defaultValues ? &*defaultValues : nullptr, zone);
        Automation::DocumentUpdate content;
        if (const auto title = reader.textOrDefault(QueryName::title))
            content.add(Automation::DocumentUpdate::Title{*title});
        return Automation::CreateDocument{plain.target(), content, select};
    }
    case Action::createNote: {
        // Read before the content, so a missing target is reported ahead of any attachment
        // problem.
        const auto target = plain.requiredTarget();
        const Reader reader(items, defaultValues ? &*defaultValues : nullptr, zone);
        const auto content = reader.sectionContent();
        std::optional<Automation::Target> templateTarget;
        // Without a template name there is no template, and a template-input item on its own is
        // ignored.
        if (const auto name = plain.item(QueryName::templateTitle))
            templateTarget = Automation::Target::templateNamed(*name, plain.item(QueryName::templateInput));
        return Automation::CreateSection{target, content, templateTarget, select};
    }
    case Action::appendToNote:
        // Braced initializers are evaluated from left to right, so here too a missing target is
        // reported before an attachment problem; the same holds for replace.
        return Automation::AppendToSection{plain.requiredTarget(), plain.sectionContent(), select};
    case Action::replaceNote:
        return Automation::ReplaceSection{plain.requiredTarget(), plain.sectionContent(), select};
    }
    // Every action returns above; this keeps control from running off the end of the function
    // should an action be added without a case.
    throw Error(Error::Case::unsupportedAction);
}

// A callback that does not split as a URL counts as absent and does not make the request fail. The
// text itself is returned, not a form rebuilt from its components.
std::optional<QString> callbackURL(const std::optional<URLComponents> &components, QueryName name) {
    if (!components)
        return std::nullopt;
    const auto text = components->queryValue(rawValue(name));
    if (!text || !URLComponents::withString(*text))
        return std::nullopt;
    return text;
}

} // namespace

// Gives an empty string for a value that has no row.
QString rawValue(AutomationURLParser::QueryName name) {
    for (const auto &[candidate, text] : queryNames) {
        if (candidate == name)
            return QString::fromUtf16(text);
    }
    return {};
}

// The unused first parameter selects the overload by enum type, since C++ cannot overload on the
// return type alone.
std::optional<AutomationURLParser::QueryName> fromRawValue(std::type_identity<AutomationURLParser::QueryName>,
                                                           const QString &rawValue) {
    for (const auto &[name, text] : queryNames) {
        if (rawValue == QStringView(text))
            return name;
    }
    return std::nullopt;
}

const QStringList &AutomationURLParser::ondrixURLSchemes() {
    // Internal links answer to the same schemes.
    return InternalLink::urlSchemes();
}

AutomationURLParser::ParseResult AutomationURLParser::parse(const QString &url,
                                                            const std::optional<DefaultValues> &defaultValues) const {
    // The limit is inclusive. A longer URL is treated as one that cannot be split, so its
    // callbacks are not read and the failure carries only a reason.
    const auto components =
        url.size() <= m_maximumURLLength ? URLComponents::withString(url) : std::optional<URLComponents>();
    // Read outside the try block because the catch branch needs the error callback after reading
    // has failed.
    const auto successCallback = callbackURL(components, QueryName::successCallback);
    const auto errorCallback = callbackURL(components, QueryName::errorCallback);
    try {
        return Success{AutomationRequest{readAutomation(components, defaultValues), successCallback, errorCallback}};
    } catch (const AutomationURLParserError &error) {
        Failure failure{std::nullopt, error.description()};
        if (errorCallback) {
            if (auto callback = URLComponents::withString(*errorCallback)) {
                // The new list takes the place of the callback's own query: one that ended in
                // "?id=1" goes out with the reason and no id.
                callback->setQueryItems(QList<URLComponents::QueryItem>{{rawValue(QueryName::reason), failure.reason}});
                failure.errorCallbackURL = callback->string();
            }
        }
        // Without a usable error callback the URL stays none, but the reason is still there for
        // the caller.
        return failure;
    }
}

} // namespace ondrix
