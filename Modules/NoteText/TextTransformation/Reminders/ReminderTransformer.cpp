/*
 * Turns typed reminder actions into reminder metadata on a word of note text, and swaps that word
 * for an icon and back. On the way from the view, replaceMarkdownMatches first marks typed actions
 * with metadata; then every run carrying reminder metadata, new or old, becomes the plain word. On
 * the way to the view the same runs become icons from the style sheet. Edits go from the last
 * range to the first, because each one changes the text's length and would shift the ranges after
 * it.
 */
#include "TextTransformation/Reminders/ReminderTransformer.h"

#include <cmath>
#include "Models/DocumentPart.h"
#include "Models/InlineMetadata.h"
#include "OrvexFoundation/Core/StringAttribute.h"
#include "OrvexFoundation/Dates/Day.h"
#include "OrvexFoundation/Dates/NaturalLanguageDates.h"
#include "OrvexFoundation/Text/AttributedStringUtilities.h"
#include "OrvexFoundation/Text/RangeUtilities.h"
#include "OrvexFoundation/Text/StringUtilities.h"
#include "Platform/Values/AttributedString.h"
#include "Platform/Text/StringUtilities.h"
#include "Platform/TextStyles/TextAttributeName.h"
#include "TextTransformation/Actions/TextAction.h"
#include "Models/InlineMetadataText.h"
#include "Models/ParagraphStyle.h"
#include "TextTransformation/StyleSheets/SectionStyleSheet.h"
#include "TextTransformation/Tokens/AttachmentTransformer.h"
#include "TextTransformation/Tokens/TagTransformer.h"
#include "TextTransformation/Transformers/TransformContext.h"
#include "TextTransformation/Transformers/TransformerSupport.h"

namespace ondrix {

using platform::Date;
using platform::Range;
using Reminder = CalendarManagerReminder;

namespace {

const QString &reminderKey() {
    static const QString key = detail::metadataKey(InlineMetadata::AttributeKey::reminder);
    return key;
}

struct ReminderRun {
    Reminder reminder;
    QString identifier;
    Range range;
};

// Collects the runs before anything is edited, so callers can change the text without disturbing
// the enumeration. A value that doesn't decode to a reminder payload is skipped, and its text
// stays as it is.
QList<ReminderRun> reminderRuns(const platform::AttributedString &text) {
    QList<ReminderRun> runs;
    orvex::enumerate(text, reminderKey(), std::nullopt, {}, [&](const QVariant &value, Range range, bool &) {
        const std::optional<InlineMetadata> metadata =
            InlineMetadata::withStringAttributeValue(orvex::StringAttribute(reminderKey(), value));
        if (const std::optional<InlineMetadata::ReminderPayload> payload =
                metadata ? metadata->reminderPayload() : std::nullopt)
            runs.append({payload->info, payload->identifier, range});
    });
    return runs;
}

void replaceRun(platform::MutableAttributedString &text, const ReminderRun &run,
                const platform::AttributedString &replacement) {
    // Read before the replacement, and from the run's first character only, so the new text gets
    // uniform attributes. Attachment and tool tip are left out; otherwise the icon's attachment
    // would carry over to the plain word.
    const QVariantMap kept = detail::attributesWithout(
        text, run.range.location, {platform::TextAttributeName::attachment, platform::TextAttributeName::toolTip});
    text.replaceCharacters(run.range, replacement);
    // The replacement may differ in length from the old run, so attributes go on a range measured
    // from the new text.
    const Range replaced(run.range.location, replacement.length());
    text.addAttributes(kept, replaced);
    addInlineMetadata(text, InlineMetadata::reminder(run.reminder, run.identifier), replaced);
}

// The order of names is the order of preference: with "duedate" before "default", an action
// holding both uses "duedate".
std::optional<QString> firstValue(const TextAction &action, const QStringList &names) {
    for (const QString &name : names) {
        const auto found = action.values.constFind(name);
        if (found != action.values.cend())
            return *found;
    }
    return std::nullopt;
}

bool isTrimmedAway(char32_t character) {
    return AttachmentTransformer::isAttachmentTrimCharacter(character);
}

QString trimmedForTitle(const QString &text) {
    const Range range = orvex::trimCharacterRange(text, platform::wholeRange(text), isTrimmedAway);
    return text.mid(range.location, range.length);
}

} // namespace

const QString &ReminderTransformer::createAllDayReminders() {
    static const QString key(QStringLiteral("createAllDayReminders"));
    return key;
}

void ReminderTransformer::transformToView(platform::MutableAttributedString &text, const ParagraphStyle &,
                                          std::span<const Paragraph>) {
    // The ranges are all taken from the unedited text, so the runs are replaced from the back to
    // keep the earlier ones valid.
    const QList<ReminderRun> runs = reminderRuns(text);
    for (auto it = runs.crbegin(); it != runs.crend(); ++it)
        replaceRun(text, *it, sectionStyleSheet()->reminderIcon(it->reminder));
}

void ReminderTransformer::transformFromView(platform::MutableAttributedString &text, ParagraphStyle &paragraphStyle) {
    // Typed actions stay literal in preformatted paragraphs, and a pass caused by deleting text
    // creates no reminders. Existing reminder runs are still turned back into words below.
    if (paragraphStyle.styleCase() != ParagraphStyle::Case::preformatted &&
        !transformContext()->behaviorFlags().textWasDeleted)
        replaceMarkdownMatches(text);
    // Gathered after the markdown step so that reminders just created are included; a typed
    // "remind" also ends up as "reminder" here.
    const QList<ReminderRun> runs = reminderRuns(text);
    for (auto it = runs.crbegin(); it != runs.crend(); ++it)
        replaceRun(text, *it, platform::AttributedString(QStringLiteral("reminder")));
}

void ReminderTransformer::replaceMarkdownMatches(platform::MutableAttributedString &in) {
    // A cheap way out before the pattern is built and the text parsed.
    if (!TextAction::mayHoldActions(in.string()))
        return;
    static const QString pattern =
        TextAction::RegExPattern::pattern({QStringLiteral("reminder"), QStringLiteral("remind")});
    QList<TextAction> kept;
    for (const TextAction &action : TextAction::parse(in.string(), detail::markupExpression(pattern))) {
        if (markdownMayBeConvertedIn(in, action.range))
            kept.append(action);
    }
    if (kept.isEmpty())
        return;
    TransformContext &context = *transformContext();
    // Set only once at least one action is really going to be converted.
    context.mutableResults().paragraphChildrenWereAlteredByMarkdown = true;
    const std::shared_ptr<TransformPreferences> preferences = context.preferences();
    const bool allDayByDefault = preferences && preferences->boolValue(createAllDayReminders()).value_or(false);

    static const QStringList allDayNames{QStringLiteral("all-day"), QStringLiteral("allDay"),
                                         QStringLiteral("All-Day"), QStringLiteral("AllDay")};
    for (auto it = kept.crbegin(); it != kept.crend(); ++it) {
        const TextAction &action = *it;
        // One reading of the clock serves the whole action, so the comparisons with now and with
        // today agree.
        const Date now = Date::now();
        const platform::TimeZone zone = platform::TimeZone::current();
        const orvex::Day today = orvex::Day::forDate(now, zone);

        Reminder reminder;
        reminder.setIdentifier(newRecordIdentifier());
        // The place in the text gets an identifier of its own, separate from the reminder's.
        const QString placeIdentifier = newRecordIdentifier();

        reminder.setIsAllDay(allDayByDefault);
        const std::optional<QString> allDay = firstValue(action, allDayNames);
        // A given switch overrides the preference. Only "false", "no" and "0", in any case, turn
        // it off; any other value turns it on, even a date such as "tomorrow", which then also
        // serves as the date text below.
        if (allDay) {
            const QString lowered = allDay->toLower();
            reminder.setIsAllDay(!(lowered == QLatin1String("false") || lowered == QLatin1String("no") ||
                                   lowered == QLatin1String("0")));
        }

        std::optional<QString> dateText = firstValue(action, {QStringLiteral("duedate"), QStringLiteral("default")});
        if (!dateText)
            dateText = allDay;
        if (dateText) {
            const QList<Date> dates = orvex::detectedNaturalLanguageDates(TagTransformer::cleanedTagText(*dateText),
                                                                          now, zone, platform::Locale::current());
            if (!dates.isEmpty()) {
                const Date date = dates.first();
                const orvex::Day day = orvex::Day::forDate(date, zone);
                const bool isToday = day == today;
                // Noon exactly is read as a day without a time of day, so an all-day reminder is
                // due at the start of that day. Today is accepted even after noon has passed; an
                // earlier day leaves the reminder without a due date.
                if (reminder.isAllDay() && date == day.noon(zone)) {
                    if (date > now || isToday)
                        reminder.setDueDate(day.start(zone));
                } else if (date > now) {
                    // A date that isn't noon of its day carries a time, which wins over the
                    // all-day setting.
                    reminder.setIsAllDay(false);
                    reminder.setDueDate(date);
                } else if (isToday) {
                    // Earlier today: an hour from now, on a quarter hour.
                    reminder.setIsAllDay(false);
                    // Rounds to the nearest 900 seconds, so the result can be slightly less than
                    // an hour away: at 10:05 the sum is 11:05, which becomes 11:00, while 10:10
                    // gives 11:15.
                    const double inAnHour = now.addingTimeInterval(3600).timeIntervalSinceReferenceDate();
                    reminder.setDueDate(Date::withTimeIntervalSinceReferenceDate(std::round(inAnHour / 900.0) * 900.0));
                }
            }
        }

        if (const std::optional<QString> title = firstValue(action, {QStringLiteral("title")})) {
            reminder.setTitle(orvex::asSingleLine(title->trimmed()));
        } else {
            // Without a title, the text before the action in its paragraph is used. Working from
            // the last action to the first means this text has not been edited yet.
            const QString string = in.string();
            const Range paragraph = platform::paragraphRange(string, Range(action.range.location, 0));
            QString text = TagTransformer::cleanedTagText(
                string.mid(paragraph.location, action.range.location - paragraph.location));
            // Keeps only what follows the last tab, so anything set off by tabs at the start of
            // the line stays out of the title.
            text = text.split(QLatin1Char('\t')).constLast();
            text = trimmedForTitle(orvex::truncate(text, 250, QStringLiteral("\u2026")));
            // Fewer than four characters are too little for a title, so the existing note's title
            // is used if there is one; otherwise no title is set.
            if (text.size() < 4) {
                if (context.existingSection())
                    reminder.setTitle(context.existingSection()->title());
            } else {
                reminder.setTitle(orvex::capitalizingFirstLetter(text));
            }
        }

        if (const std::optional<QString> list = firstValue(action, {QStringLiteral("list")})) {
            if (const std::optional<QString> calendar = sectionStyleSheet()->reminderList(*list))
                reminder.setCalendarIdentifier(calendar);
        }

        // Reminders without a due date are never scheduled. If scheduling gives nothing back, the
        // reminder is kept as it was built.
        if (reminder.dueDate() && context.behaviorFlags().scheduleMarkdownReminders) {
            if (const std::optional<Reminder> scheduled = sectionStyleSheet()->scheduledReminder(reminder, placeIdentifier))
                reminder = *scheduled;
        }

        // Comes after scheduling, so the results and the text's metadata both hold the scheduled
        // version. Actions are reported from the last in the paragraph to the first.
        context.mutableResults().parsedMarkdownReminders.append(reminder);
        // The metadata must go on before the deletions, while action.range still fits the text.
        // The value is removed next and the leading character last, since deleting the first
        // character earlier would shift the value's range by one.
        addInlineMetadata(in, InlineMetadata::reminder(reminder, placeIdentifier), action.range);
        if (action.fullValueRange && action.fullValueRange->length > 0)
            in.deleteCharacters(*action.fullValueRange);
        in.deleteCharacters(Range(action.range.location, 1));
    }
}

} // namespace ondrix
