/*
 * Builds extra paragraphs from a calendar event and places them around the paragraphs a note
 * already has. The additions gather in one list for the front and one for the end, while a set
 * collects the identifiers of what was added or changed. The joined list gets its priorities
 * updated, goes into the section, and the section is then converted to editor text and back. The
 * notes reader sits in one slot shared by the whole process, guarded by a mutex, and has to be set
 * before a fill-in can include the event's own notes.
 */
#include "LibraryManager/Components/CalendarManager/EventSectionFilling.h"

#include <QSet>
#include <QUrl>
#include <mutex>
#include "Core/FoundationBundle.h"
#include "LibraryManager/Components/CalendarManager/StoredEventText.h"
#include "LibraryManager/Components/CalendarManager/CalendarNoteStore.h"
#include "Models/Paragraph.h"
#include "Models/Section.h"
#include "OrvexFoundation/Core/Prioritizable.h"
#include "OrvexFoundation/Logging/Logger.h"
#include "OrvexFoundation/Text/JoinedSentence.h"
#include "OrvexFoundation/Text/Localization.h"
#include "Platform/CalendarStore/StoredEvent.h"
#include "Platform/Values/AttributedString.h"
#include "TextTransformation/Sections/SectionTransformer.h"
#include "TextTransformation/StyleSheets/GenericSectionStyleSheet.h"

namespace ondrix {

namespace {

// The mutex guards the reader next to it; both the setter and the fill-in take it before touching
// the function.
struct ReaderSlot {
    std::mutex mutex;
    EventNotesReader reader;
};

// A function-local static is built on first use, and the language makes that safe when several
// threads arrive at once, so the slot does not depend on start-up order.
ReaderSlot &readerSlot() {
    static ReaderSlot slot;
    return slot;
}

QString text(const char *key, const QVariantList &arguments) {
    return orvex::localized(QString::fromLatin1(key), arguments, foundationBundle());
}

Paragraph plainParagraph(const QString &content) {
    Paragraph paragraph;
    paragraph.setContentText(platform::AttributedString(content));
    return paragraph;
}

/// "Organized by …", the invitees who accepted first, then the place.
QString detailText(const platform::StoredEvent &event) {
    QString detail;
    const std::optional<platform::StoredParticipant> &organizer = event.organizer;
    if (organizer && !organizer->isCurrentUser && !organizer->name.isEmpty())
        detail = text("calendarManager.organizedByEventDetail", {organizer->name});
    QStringList accepted;
    QStringList others;
    for (const platform::StoredParticipant &attendee : event.attendees) {
        // Only other people with a name are listed; the user, and participants of another type
        // than person, are passed over.
        if (attendee.isCurrentUser || attendee.participantType != platform::StoredParticipantType::person ||
            attendee.name.isEmpty())
            continue;
        // The organizer usually attends too and would be named twice; the match is by name, the
        // same text the first part of the sentence uses.
        if (organizer && !organizer->name.isEmpty() && attendee.name == organizer->name)
            continue;
        (attendee.participantStatus == platform::StoredParticipantStatus::accepted ? accepted : others)
            .append(attendee.name);
    }
    if (!accepted.isEmpty() || !others.isEmpty()) {
        const QString names = orvex::joinedSentence(accepted + others);
        // Each step wraps what came before: with an organizer, the names go into a sentence that
        // takes the earlier text as its first argument, and without one they get a sentence of
        // their own. The location below follows the same pattern.
        detail = detail.isEmpty() ? text("calendarManager.invitees", {names})
                                  : text("calendarManager.eventDetailsAndInvitees", {detail, names});
    }
    if (event.location && !event.location->isEmpty()) {
        detail = detail.isEmpty() ? text("calendarManager.location", {*event.location})
                                  : text("calendarManager.eventDetailsAtLocation", {detail, *event.location});
    }
    return detail;
}

/// The scheme as written, compared exactly: ours gives no paragraph.
std::optional<QString> schemeOf(const QString &url) {
    const qsizetype colon = url.indexOf(QLatin1Char(':'));
    if (colon <= 0)
        return std::nullopt;
    return url.left(colon);
}

} // namespace

void setEventNotesReader(EventNotesReader reader) {
    std::lock_guard lock(readerSlot().mutex);
    readerSlot().reader = std::move(reader);
}

// `section` is changed in place, and `notes` may be null, which leaves out the link to the
// previous occurrence.
QStringList populate(Section &section, const platform::StoredEvent &event, CalendarNoteStore *notes) {
    QList<Paragraph> before;
    QList<Paragraph> after;
    QSet<QString> edited;
    // Every new paragraph goes through here, so that its identifier is sure to be in the returned
    // set.
    auto added = [&](QList<Paragraph> &list, const Paragraph &paragraph) {
        list.append(paragraph);
        edited.insert(paragraph.identifier());
    };

    const QString detail = detailText(event);
    if (!detail.isEmpty())
        added(before, plainParagraph(detail + QLatin1Char('.')));

    if (event.url) {
        const std::optional<QString> scheme = schemeOf(*event.url);
        if (scheme && *scheme != QLatin1String("ondrix"))
            added(after, plainParagraph(markdownLinkText(QUrl(*event.url))));
    }

    if (notes && event.hasRecurrenceRules && !event.eventIdentifier.isEmpty()) {
        // Every occurrence's identifier begins with the series' identifier.
        if (const std::optional<Section> previous = notes->previousOccurrenceSection(event.eventIdentifier, event.startDate)) {
            const Section &note = *previous;
            added(after, plainParagraph(QStringLiteral("Previous Notes: [") + note.title() + QStringLiteral("](") +
                                        noteLink(note.identifier()) + QLatin1Char(')')));
        }
    }

    const std::optional<QString> eventNotes = cleanedNotes(event);
    if (eventNotes && !eventNotes->isEmpty()) {
        EventNotesReader reader;
        {
            // The reader is copied under the lock and called after it is released; a slow reader
            // then blocks nobody, and one that sets a new reader does not deadlock on the mutex.
            std::lock_guard lock(readerSlot().mutex);
            reader = readerSlot().reader;
        }
        QList<Paragraph> converted;
        // Calling an empty std::function throws, so a reader that was never set is skipped here.
        if (reader) {
            try {
                converted = reader(*eventNotes).paragraphs();
            } catch (const std::exception &error) {
                // Unreadable notes are left out; the rest of the fill-in stands.
                ORVEX_LOG_WARNING(QStringLiteral("Could not read the notes of a calendar event: ") +
                                  QString::fromUtf8(error.what()));
            }
        }
        // The heading depends on the converted paragraphs, not on the raw notes, so it never
        // stands alone when reading failed or gave nothing.
        if (!converted.isEmpty()) {
            added(after, plainParagraph(QStringLiteral("Notes from Calendar Event:")));
            for (const Paragraph &paragraph : std::as_const(converted))
                added(after, paragraph);
        }
    }

    QList<Paragraph> paragraphs = before + section.paragraphs() + after;
    // Runs on the joined list before the section receives it; the identifiers it answers are added
    // to the set, so the note's own paragraphs can be among the result too.
    edited.unite(orvex::updatePriorities(paragraphs));
    section.setParagraphs(paragraphs);

    auto styleSheet = std::make_shared<GenericSectionStyleSheet>();
    styleSheet->setTextSize(TextSize::standard);
    styleSheet->setTextSpacing(TextSpacing::standard);
    styleSheet->setEmptyLineHeight(40);
    SectionTransformer transformer(styleSheet);
    platform::MutableAttributedString view;
    transformer.transformToView(section, view, std::nullopt);
    // The set is handed over as an optional that the transformer can change; should it come back
    // empty of a value, the set collected here is used instead.
    std::optional<QSet<QString>> editedIdentifiers = edited;
    section = transformer.transformFromView(view, section, editedIdentifiers);
    const QSet<QString> result = editedIdentifiers.value_or(edited);
    // A QSet has no defined order, so callers cannot read paragraph positions from this list.
    return QStringList(result.cbegin(), result.cend());
}

} // namespace ondrix
