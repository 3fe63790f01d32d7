/*
 * Reads paragraphs and their links to notes and projects, turning stored objects into values. The
 * lookup by identifiers does the assembly; the single lookup and the predicate reads that want
 * more than bare paragraphs go through it, and the reads by project or note are predicate reads on
 * one attribute. Link lookups read identifiers alone, and `sectionsOfParagraphs` joins them with
 * loaded notes. Except where a call returns early, work runs on the context's queue through
 * `readOrLog` or `performAndWait`, so a failed read reaches the caller as an empty result.
 */
#include "LibraryManager/Services/UIDatabase/UIDatabaseParagraphQueries.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseAssembly.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseCRUD.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseDocumentQueries.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseFetch.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseModel.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseQuerySupport.h"
#include "Models/Document.h"
#include "Models/Paragraph.h"
#include "Models/Section.h"
#include "OrvexFoundation/Core/FatalError.h"
#include "OrvexFoundation/ObjectStore/ManagedObjectContext.h"
#include <QSet>

namespace ondrix {

QHash<QString, Paragraph> paragraphs(UIDatabase &database, const QStringList &withIdentifiers, DocumentParts including) {
    // Nothing asked for means no wait for the context's queue.
    if (withIdentifiers.isEmpty())
        return {};
    return UIDatabaseQuerySupport::readOrLog<QHash<QString, Paragraph>>(
        database, QStringLiteral("Failed to create the paragraphs with identifiers "), [&] { return UIDatabaseQuerySupport::describe(withIdentifiers); },
        [&] {
            // Paragraphs are added even when the caller names only other parts; without them the
            // fetch would not be asked for the very values returned here.
            const DocumentParts parts = including | DocumentParts::paragraphs;
            const auto fetch = fetchParts<UIDatabasePropertyFetch>(DocumentParts::paragraphs, database.managedObjectContext(),
                                                                   withIdentifiers, parts, false);
            QHash<QString, Paragraph> result = UIDatabaseAssembly::paragraphs(fetch, parts);
            // Notes and projects fetched along are keyed by their own
            // identifiers; only the identifiers asked for count.
            const QSet<QString> asked(withIdentifiers.cbegin(), withIdentifiers.cend());
            // `erase` returns the iterator after the removed entry, so the loop advances either
            // way. Asked for p1 with its note n1 fetched along, a result keyed {p1, n1} shrinks to
            // {p1}.
            for (auto it = result.begin(); it != result.end();)
                it = asked.contains(it.key()) ? std::next(it) : result.erase(it);
            return result;
        });
}

// Goes through the batch lookup, so an unknown identifier and a logged read error both come back
// as none.
std::optional<Paragraph> paragraph(UIDatabase &database, const QString &withIdentifier, DocumentParts including) {
    const QHash<QString, Paragraph> found = paragraphs(database, QStringList{withIdentifier}, including);
    const auto it = found.constFind(withIdentifier);
    return it == found.cend() ? std::nullopt : std::optional<Paragraph>(*it);
}

QList<Paragraph> paragraphs(UIDatabase &database, const std::optional<orvex::Predicate> &matching,
                            const QList<orvex::SortDescriptor> &sortedBy, qsizetype limitedTo, DocumentParts including) {
    // Checked before any read: this is a caller's mistake and not a store error, so it does not
    // take the logged path.
    if (!including.contains(DocumentParts::paragraphs))
        orvex::fatalError(QStringLiteral("A fetch of paragraphs by predicate must include paragraphs"));
    // With no other parts wanted there is nothing to assemble, and the generic typed read does it
    // without a second fetch by identifier.
    if (including == DocumentParts::paragraphs)
        return objects<Paragraph>(database, matching, sortedBy, limitedTo);
    return UIDatabaseQuerySupport::readOrLog<QList<Paragraph>>(
        database, QStringLiteral("Failed to fetch the paragraphs for predicate "), [&] { return UIDatabaseQuerySupport::describe(matching); }, [&] {
            // Selection, order and limit are settled here on identifiers alone. The hash loaded
            // next has no order, so the loop walks this list to restore it: identifiers [p3, p1,
            // p2] with p1 not found give [p3, p2]. The limit has been applied by then, so such a
            // gap is not filled with a further match.
            const QStringList identifiers = UIDatabaseQuerySupport::identifiersMatching(
                database, UIDatabaseModel::paragraph, matching, sortedBy, limitedTo);
            // This nested call logs its own error and returns an empty hash, which makes the list
            // empty too.
            const QHash<QString, Paragraph> found = paragraphs(database, identifiers, including);
            QList<Paragraph> result;
            for (const QString &identifier : identifiers) {
                if (const auto it = found.constFind(identifier); it != found.cend())
                    result.append(*it);
            }
            return result;
        });
}

namespace {

// `key` fills %K as an attribute name and `value` fills %@ as a constant, so the identifier needs
// no quoting. The predicate overload it calls ends the program when `including` lacks paragraphs,
// a condition the two callers below inherit.
QList<Paragraph> paragraphsWhere(UIDatabase &database, const QString &key, const QString &value, DocumentParts including) {
    return paragraphs(database, orvex::Predicate::withFormat(QStringLiteral("%K == %@"), {key, value}),
                      {{QStringLiteral("priority"), true}}, 0, including);
}

} // namespace

// Matches on the store, not on a parent link, so the paragraphs of all notes sharing that store
// are found in one read.
QList<Paragraph> paragraphsOfDocument(UIDatabase &database, const QString &withIdentifier, DocumentParts including) {
    return paragraphsWhere(database, QStringLiteral("storeIdentifier"), withIdentifier, including);
}

QList<Paragraph> paragraphsOfSection(UIDatabase &database, const QString &withIdentifier, DocumentParts including) {
    return paragraphsWhere(database, QStringLiteral("sectionIdentifier"), withIdentifier, including);
}

// A paragraph without a store identifier gives none without touching the database.
std::optional<Document> documentOf(UIDatabase &database, const Paragraph &paragraph, DocumentParts including) {
    const std::optional<QString> store = paragraph.storeIdentifier();
    return store ? document(database, *store, including) : std::nullopt;
}

std::optional<Section> sectionOf(UIDatabase &database, const Paragraph &paragraph, DocumentParts including) {
    const std::optional<QString> note = paragraph.sectionIdentifier();
    return note ? section(database, *note, including) : std::nullopt;
}

// The note is the paragraph's parent, so the generic parent lookup on the paragraph entity answers
// this without building any paragraph.
QHash<QString, QString> sectionIdentifiersOfParagraphs(UIDatabase &database, const QStringList &withIdentifiers) {
    return UIDatabaseQuerySupport::readOrLog<QHash<QString, QString>>(
        database, QStringLiteral("Failed to fetch the section identifiers for paragraph identifiers "),
        [&] { return UIDatabaseQuerySupport::describe(withIdentifiers); },
        [&] {
            return UIDatabaseFetching::fetchParentIdentifiersByIdentifier(*database.managedObjectContext(),
                                                                          UIDatabaseModel::paragraph, withIdentifiers);
        });
}

// The reverse direction: paragraphs are selected by their `sectionIdentifier` and their own
// identifiers are grouped under it.
QHash<QString, QStringList> paragraphIdentifiersOfSections(UIDatabase &database, const QStringList &withIdentifiers) {
    return UIDatabaseQuerySupport::readOrLog<QHash<QString, QStringList>>(
        database, QStringLiteral("Failed to fetch the paragraph identifiers for section identifiers "),
        [&] { return UIDatabaseQuerySupport::describe(withIdentifiers); },
        [&] {
            return UIDatabaseFetching::fetchStringPropertyByKey(*database.managedObjectContext(), UIDatabaseModel::paragraph,
                                                                QStringLiteral("sectionIdentifier"), withIdentifiers,
                                                                QStringLiteral("identifier"));
        });
}

QHash<Section, QStringList> sectionsOfParagraphs(UIDatabase &database, const QStringList &withIdentifiers,
                                                 DocumentParts including) {
    QHash<Section, QStringList> result;
    // One block around both reads keeps other work on the context's queue from coming between the
    // links and the notes they point to. Each inner read waits on the same context again from
    // within it.
    database.managedObjectContext()->performAndWait([&] {
        const QHash<QString, QString> parents = sectionIdentifiersOfParagraphs(database, withIdentifiers);
        // Iterating a QHash yields its values, here note identifiers; the set drops repeats, so a
        // note shared by several paragraphs is requested once.
        const QSet<QString> distinct(parents.cbegin(), parents.cend());
        const QStringList noteIdentifiers(distinct.cbegin(), distinct.cend());
        const QHash<QString, Section> notes = sections(database, noteIdentifiers, including);
        // Walking the argument, not the hash, keeps the caller's order inside each note: for [p2,
        // p3, p1] with p1 and p2 in n1 and p3 in n2, the result is n1: [p2, p1] and n2: [p3]. An
        // identifier given twice is listed twice.
        for (const QString &paragraphIdentifier : withIdentifiers) {
            const auto parent = parents.constFind(paragraphIdentifier);
            if (parent == parents.cend())
                continue;
            if (const auto note = notes.constFind(*parent); note != notes.cend())
                result[*note].append(paragraphIdentifier);
        }
    });
    return result;
}

} // namespace ondrix
