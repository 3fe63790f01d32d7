/*
 * Reads documents and their sections from the UI database, as assembled models, as identifiers or
 * as bare property rows. A read by identifier gathers stored properties with fetchParts and has
 * UIDatabaseAssembly build the models. A read by predicate first resolves to an ordered list of
 * identifiers and then goes through the read by identifier, unless the kind itself is all that is
 * asked for. Two reads walk a document's paragraph rows one at a time instead of holding them all.
 * Database work runs inside UIDatabaseQuerySupport::readOrLog, which is handed the text that
 * describes the read if it fails.
 */
#include "LibraryManager/Services/UIDatabase/UIDatabaseDocumentQueries.h"
#include <QDateTime>
#include <algorithm>
#include <functional>
#include <vector>
#include "LibraryManager/Services/UIDatabase/UIDatabaseAssembly.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseCRUD.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseFetch.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseModel.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseQuerySupport.h"
#include "Models/CalendarManagerEvent.h"
#include "Models/Document.h"
#include "Models/Paragraph.h"
#include "Models/Section.h"
#include "OrvexFoundation/Core/FatalError.h"
#include "OrvexFoundation/Dates/DayRange.h"
#include "OrvexFoundation/Logging/Logger.h"
#include "OrvexFoundation/ObjectStore/FetchRequest.h"
#include "OrvexFoundation/ObjectStore/ManagedObjectContext.h"
#include "OrvexFoundation/PropertyDictionary/PropertyValue.h"
#include "LibraryManager/Models/RecordOrdering.h"
#include "Platform/Dates/Date.h"
#include "Platform/Dates/TimeZone.h"
#include "Platform/Text/StringComparison.h"

namespace ondrix {

namespace {

/// Values of `byIdentifier` in the order of `identifiers`, without gaps.
template <typename T>
QList<T> valuesInIdentifierOrder(const QStringList &identifiers, const QHash<QString, T> &byIdentifier) {
    QList<T> result;
    result.reserve(identifiers.size());
    for (const QString &identifier : identifiers) {
        // The hash has no order of its own, so the list supplies it. With identifiers A, B, C and
        // values for C and A only, the result is A, C; an identifier listed twice gives its value
        // twice.
        if (const auto it = byIdentifier.constFind(identifier); it != byIdentifier.cend())
            result.append(*it);
    }
    return result;
}

// Guards the fetches by predicate against a wrong call, such as asking the documents overload for
// sections alone. It runs before the read and outside readOrLog, so the mistake is not reported as
// a failed read.
void requireDocumentQueriesKind(DocumentParts including, DocumentParts kind) {
    if (!including.contains(kind))
        orvex::fatalError(QStringLiteral("A fetch by predicate must include the kind it returns"));
}

// Predicate arguments travel as QVariant, so a date goes in as a QDateTime.
QVariant sectionDateArgument(platform::Date date) { return date.toQDateTime(); }

} // namespace

// The result is keyed by identifier: the order of the list and its duplicates are lost, and
// callers must allow for an identifier without an entry. `including` is passed on as given,
// whereas the sections counterpart adds its own kind.
QHash<QString, Document> documents(UIDatabase &database, const QStringList &withIdentifiers, DocumentParts including) {
    if (withIdentifiers.isEmpty())
        return {};
    return UIDatabaseQuerySupport::readOrLog<QHash<QString, Document>>(
        database, QStringLiteral("Failed to create the documents with identifiers "), [&] { return UIDatabaseQuerySupport::describe(withIdentifiers); },
        [&] {
            // Not const, because the assembly takes the fetched parts over by move.
            auto fetch = fetchParts<UIDatabasePropertyFetch>(DocumentParts::document, database.managedObjectContext(),
                                                             withIdentifiers, including, false);
            return UIDatabaseAssembly::documents(std::move(fetch), including);
        });
}

// Goes through the read for many identifiers with a list of one; a missing entry becomes an empty
// optional.
std::optional<Document> document(UIDatabase &database, const QString &withIdentifier, DocumentParts including) {
    const QHash<QString, Document> found = documents(database, QStringList{withIdentifier}, including);
    const auto it = found.constFind(withIdentifier);
    return it == found.cend() ? std::nullopt : std::optional<Document>(*it);
}

// Reads every part except the paragraphs up front, then feeds the paragraphs to the assembly in
// slices, so their dictionaries need not all be held at once. 2500 paragraphs at 1000 per slice
// arrive as 1000, 1000 and 500.
std::optional<Document> documentReadInSlices(UIDatabase &database, const QString &withIdentifier, qsizetype paragraphsPerSlice) {
    return UIDatabaseQuerySupport::readOrLog<std::optional<Document>>(
        database, QStringLiteral("Failed to create the document with identifier "), [&] { return withIdentifier; },
        [&]() -> std::optional<Document> {
            const std::shared_ptr<orvex::ManagedObjectContext> context = database.managedObjectContext();
            auto fetch = fetchParts<UIDatabasePropertyFetch>(DocumentParts::document, context, {withIdentifier},
                                                             DocumentParts::all.subtracting(DocumentParts::paragraphs), false);
            const auto found = fetch.result().find(withIdentifier);
            if (found == fetch.result().end())
                return std::nullopt;
            // The group is moved out and its emptied entry erased, so the fetch does not keep the
            // parts alive beside the assembly. The erase has to come after the move because it
            // invalidates `found`.
            UIDatabaseAssembly::Group group = std::move(*found);
            fetch.result().erase(found);
            // The project's paragraphs in one pass over its rows, as the whole
            // read finds them, made a slice at a time.
            const QString storeKey = QStringLiteral("storeIdentifier");
            const QString noteKey = QStringLiteral("sectionIdentifier");
            // Zero or a negative size counts as 1: each paragraph then goes over alone, and
            // reserve is not given a negative number.
            const qsizetype perSlice = std::max<qsizetype>(paragraphsPerSlice, 1);
            // The assembly gets a function instead of a list. When called, it runs the paragraph
            // fetch and passes each full slice to `take`, which owns the slice from then on.
            return UIDatabaseAssembly::document(std::move(group), [&](const std::function<void(QList<QVariantMap>)> &take) {
                orvex::FetchRequest request;
                request.entityName = UIDatabaseModel::entityName(DocumentParts::paragraphs).value_or(QString());
                request.predicate = orvex::Predicate::oneOf(storeKey, orvex::propertyValue(QStringList{withIdentifier}).toList());
                request.resultType = orvex::FetchRequest::ResultType::dictionaries;
                // The only property asked for, which is why the visitor below looks at values[0]
                // alone.
                request.propertiesToFetch = {QStringLiteral("properties")};
                // Kept, the decoded values would stay held after the slice
                // is given up.
                request.keepsDecodedValues = false;
                // These hold the last identifiers seen. They start out invalid, so the first row's
                // string does not equal them and becomes the shared one.
                QVariant sharedStoreIdentifier;
                QVariant sharedNoteIdentifier;
                QList<QVariantMap> slice;
                slice.reserve(perSlice);
                context->visitDictionaryValues(request, [&](QVariant *values) {
                    if (values[0].typeId() != QMetaType::QVariantMap) {
                        // Skipped as the whole read skips it.
                        orvex::Log().warning([] {
                            return QStringLiteral("Unexpected paragraph properties skipped in a project read in slices");
                        });
                        return;
                    }
                    // Taken from the row: changed below, a copy shared with
                    // it would copy itself first.
                    QVariantMap dictionary = values[0].toMap();
                    // Must come before the isDetached test: while the row still refers to the same
                    // map, the test would be false and no identifier would be shared.
                    values[0] = QVariant();
                    // Each row decodes its own copy of the project's and its
                    // note's identifiers: the paragraphs hold one of each
                    // instead. A dictionary decoded before and kept is left
                    // as it is (changed, it would be copied whole, and its
                    // copy is held anyway).
                    for (QVariant *shared : {&sharedStoreIdentifier, &sharedNoteIdentifier}) {
                        // Being detached is a property of the whole dictionary, so there is no
                        // point in trying the second key either. The paragraph itself is still
                        // added to the slice.
                        if (!dictionary.isDetached())
                            break;
                        // The address tells which of the two is in hand: the project's identifier
                        // in the first pass, the note's in the second.
                        const auto found = dictionary.find(shared == &sharedStoreIdentifier ? storeKey : noteKey);
                        if (found == dictionary.end())
                            continue;
                        // Assigning an equal value looks idle but swaps the row's own string for a
                        // reference to the shared one. With rows of notes A, A, B, the second row
                        // takes the first one's A and the third makes B the shared value. If A
                        // came back later, it would start a new shared copy, so only neighbouring
                        // rows share.
                        if (*found == *shared)
                            *found = *shared;
                        else
                            *shared = *found;
                    }
                    slice.append(std::move(dictionary));
                    if (slice.size() >= perSlice) {
                        take(std::move(slice));
                        // The old list was moved from, so the next slice starts as a new one with
                        // its own room.
                        slice = QList<QVariantMap>();
                        slice.reserve(perSlice);
                    }
                });
                // The last slice is usually only partly filled. There is none when the rows divide
                // evenly or when the project has no paragraphs; in the latter case `take` is not
                // called at all.
                if (!slice.isEmpty())
                    take(std::move(slice));
            });
        });
}

// Calls `begin` once with the document and its sections, then `visit` for each readable paragraph,
// and returns that same document. The paragraphs never join it, so a caller has them only through
// `visit`. Neither callback runs if the document is not found.
std::optional<Document> documentVisitingParagraphs(UIDatabase &database, const QString &withIdentifier,
                                                   const std::function<void(const Document &project)> &begin,
                                                   const std::function<void(const Paragraph &paragraph)> &visit) {
    return UIDatabaseQuerySupport::readOrLog<std::optional<Document>>(
        database, QStringLiteral("Failed to create the document with identifier "), [&] { return withIdentifier; },
        [&]() -> std::optional<Document> {
            const std::shared_ptr<orvex::ManagedObjectContext> context = database.managedObjectContext();
            // Just these two kinds are read, so the project passed to `begin` and returned carries
            // no tags, people or attachments from this fetch.
            auto fetch = fetchParts<UIDatabasePropertyFetch>(DocumentParts::document, context, {withIdentifier},
                                                             DocumentParts{DocumentParts::document, DocumentParts::sections}, false);
            const auto found = fetch.result().find(withIdentifier);
            if (found == fetch.result().end())
                return std::nullopt;
            // The assembly can also come back empty for a group that was found; this leaves before
            // `begin`, so a caller never sees a start without a project.
            std::optional<Document> project = UIDatabaseAssembly::document(*found);
            if (!project)
                return std::nullopt;
            // Runs before the first paragraph row is read, so a caller can set up whatever `visit`
            // relies on.
            begin(*project);
            orvex::FetchRequest request;
            request.entityName = UIDatabaseModel::entityName(DocumentParts::paragraphs).value_or(QString());
            request.predicate = orvex::Predicate::oneOf(QStringLiteral("storeIdentifier"),
                                                        orvex::propertyValue(QStringList{withIdentifier}).toList());
            // No sort descriptors are set on this request, so `visit` must not count on the
            // paragraphs arriving in document order.
            request.resultType = orvex::FetchRequest::ResultType::dictionaries;
            request.propertiesToFetch = {QStringLiteral("properties")};
            request.keepsDecodedValues = false;
            context->visitDictionaryValues(request, [&](QVariant *values) {
                if (values[0].typeId() != QMetaType::QVariantMap) {
                    // Skipped as the whole read skips it.
                    orvex::Log().warning([] { return QStringLiteral("Unexpected paragraph properties skipped in a project read"); });
                    return;
                }
                const QVariantMap dictionary = values[0].toMap();
                values[0] = QVariant();
                // The paragraph is a temporary that lives for this call; a visitor that needs it
                // later has to copy it.
                visit(Paragraph::withPropertyDictionary(dictionary));
            });
            return project;
        });
}

// The predicate, order and limit apply to the documents alone, not to the parts read with them: a
// limit of 10 gives at most 10 documents, each with its requested parts.
QList<Document> documents(UIDatabase &database, const std::optional<orvex::Predicate> &matching,
                          const QList<orvex::SortDescriptor> &sortedBy, qsizetype limitedTo, DocumentParts including) {
    requireDocumentQueriesKind(including, DocumentParts::document);
    // With nothing but the documents themselves wanted, one typed fetch is enough and the detour
    // through identifiers is spared.
    if (including == DocumentParts::document)
        return objects<Document>(database, matching, sortedBy, limitedTo);
    return UIDatabaseQuerySupport::readOrLog<QList<Document>>(
        database, QStringLiteral("Failed to fetch the documents for predicate "), [&] { return UIDatabaseQuerySupport::describe(matching); }, [&] {
            // The order and the limit are settled here, on identifiers. The read that follows
            // returns a hash, so the list is needed again to put the models back in order.
            const QStringList identifiers = UIDatabaseQuerySupport::identifiersMatching(
                database, UIDatabaseModel::document, matching, sortedBy, limitedTo);
            return valuesInIdentifierOrder(identifiers, documents(database, identifiers, including));
        });
}

// A section without a store identifier has no document to look up, so no read takes place.
std::optional<Document> documentOf(UIDatabase &database, const Section &section, DocumentParts including) {
    const std::optional<QString> store = section.storeIdentifier();
    return store ? document(database, *store, including) : std::nullopt;
}

// Adds the sections kind to `including` for both the fetch and the assembly, so a caller may name
// just the children it wants, such as paragraphs, and still get the sections that hold them.
QHash<QString, Section> sections(UIDatabase &database, const QStringList &withIdentifiers, DocumentParts including) {
    if (withIdentifiers.isEmpty())
        return {};
    return UIDatabaseQuerySupport::readOrLog<QHash<QString, Section>>(
        database, QStringLiteral("Failed to create the sections with identifiers "), [&] { return UIDatabaseQuerySupport::describe(withIdentifiers); },
        [&] {
            const auto fetch = fetchParts<UIDatabasePropertyFetch>(DocumentParts::sections, database.managedObjectContext(),
                                                                   withIdentifiers, including | DocumentParts::sections, false);
            return UIDatabaseAssembly::sections(fetch, including | DocumentParts::sections);
        });
}

std::optional<Section> section(UIDatabase &database, const QString &withIdentifier, DocumentParts including) {
    const QHash<QString, Section> found = sections(database, QStringList{withIdentifier}, including);
    const auto it = found.constFind(withIdentifier);
    return it == found.cend() ? std::nullopt : std::optional<Section>(*it);
}

QList<Section> sections(UIDatabase &database, const std::optional<orvex::Predicate> &matching,
                        const QList<orvex::SortDescriptor> &sortedBy, qsizetype limitedTo, DocumentParts including) {
    // Stricter than the read by identifiers, which adds the kind by itself: here it has to be
    // named.
    requireDocumentQueriesKind(including, DocumentParts::sections);
    if (including == DocumentParts::sections)
        return objects<Section>(database, matching, sortedBy, limitedTo);
    return UIDatabaseQuerySupport::readOrLog<QList<Section>>(
        database, QStringLiteral("Failed to fetch the sections for predicate "), [&] { return UIDatabaseQuerySupport::describe(matching); }, [&] {
            const QStringList identifiers = UIDatabaseQuerySupport::identifiersMatching(
                database, UIDatabaseModel::section, matching, sortedBy, limitedTo);
            return valuesInIdentifierOrder(identifiers, sections(database, identifiers, including));
        });
}

// In ascending priority; sections of equal priority come in no set order.
QList<Section> sectionsOfDocument(UIDatabase &database, const QString &withIdentifier, DocumentParts including) {
    return sections(database,
                    orvex::Predicate::withFormat(QStringLiteral("%K == %@"), {QStringLiteral("storeIdentifier"), withIdentifier}),
                    {{QStringLiteral("priority"), true}}, 0, including);
}

// Sorted again after the read, because the sort key is chosen per section (the template
// identifier, or the title if there is none) and is compared by the rules of the locale.
QList<Section> templateSections(UIDatabase &database, DocumentParts including) {
    QList<Section> result = sectionsOfDocument(database, templatesDocumentIdentifier, including);
    const auto key = [](const Section &note) { return note.templateIdentifier().value_or(note.title()); };
    // Keys that differ only in case tie under the case-insensitive compare;
    // they go on to priority and identifier like equal keys, which keeps the
    // order a strict weak one.
    std::stable_sort(result.begin(), result.end(), [&](const Section &a, const Section &b) {
        const QString keyA = key(a);
        const QString keyB = key(b);
        // Identical keys skip the locale compare. "Daily" and "daily" go through it, come out the
        // same and are then decided by priority like identical ones.
        if (keyA != keyB) {
            switch (platform::localizedCaseInsensitiveCompare(keyA, keyB)) {
            case platform::ComparisonResult::orderedAscending: return true;
            case platform::ComparisonResult::orderedDescending: return false;
            case platform::ComparisonResult::orderedSame: break;
            }
        }
        // An empty result means that the priorities do not settle the order, which leaves it to
        // the identifiers.
        if (const std::optional<bool> byPriority = ordering::priorityPrecedes(a.priority(), b.priority()))
            return *byPriority;
        return ordering::identifierPrecedesByCodeUnits(a.identifier(), b.identifier());
    });
    return result;
}

// One query serves all the documents, and its rows are then dealt out by store identifier. A
// document without sections gets no entry, not an empty list.
QHash<QString, QStringList> sectionIdentifiersOfDocuments(UIDatabase &database, const QStringList &withIdentifiers) {
    return UIDatabaseQuerySupport::readOrLog<QHash<QString, QStringList>>(
        database, QStringLiteral("Failed to fetch the section identifiers for document identifiers "),
        [&] { return UIDatabaseQuerySupport::describe(withIdentifiers); },
        [&] {
            orvex::FetchRequest request;
            request.entityName = UIDatabaseModel::section;
            request.predicate = orvex::Predicate::oneOf(QStringLiteral("storeIdentifier"),
                                                        orvex::propertyValue(withIdentifiers).toList());
            // Sorting the rows of all documents together is enough: appending keeps their order.
            // Rows P1/a, P2/x, P1/b give P1 the list a, b and P2 the list x, each by priority.
            request.sortDescriptors = {{QStringLiteral("priority"), true}};
            request.resultType = orvex::FetchRequest::ResultType::dictionaries;
            request.propertiesToFetch = {QStringLiteral("storeIdentifier"), QStringLiteral("identifier")};
            QHash<QString, QStringList> result;
            for (const QVariantMap &row : database.managedObjectContext()->fetchDictionaries(request)) {
                const QVariant store = row.value(QStringLiteral("storeIdentifier"));
                const QVariant identifier = row.value(QStringLiteral("identifier"));
                // A row in which either value is null or not a string is left out without a log
                // entry.
                if (store.typeId() == QMetaType::QString && identifier.typeId() == QMetaType::QString)
                    result[store.toString()].append(identifier.toString());
            }
            return result;
        });
}

// Returns the number of sections if their priorities are exactly 0 to n-1, each used once, and
// nothing otherwise. Priorities 0, 1, 2 give 3; 0, 1, 1 and 0, 2 give nothing. A document without
// sections gives 0, which callers must keep apart from the empty optional.
std::optional<qsizetype> consecutivelyNumberedSectionCount(UIDatabase &database, const QString &documentIdentifier) {
    return UIDatabaseQuerySupport::readOrLog<std::optional<qsizetype>>(
        database, QStringLiteral("Failed to fetch the section priorities for document identifier "),
        [&] { return documentIdentifier; },
        [&]() -> std::optional<qsizetype> {
            orvex::FetchRequest request;
            request.entityName = UIDatabaseModel::section;
            request.predicate = orvex::Predicate::oneOf(QStringLiteral("storeIdentifier"), QVariantList{documentIdentifier});
            // Sorted by priority, SQLite reads the priorities from the index on
            // (storeIdentifier, priority) alone; in the order of the rows it
            // took the index on storeIdentifier and looked up each note's row.
            request.sortDescriptors = {{QStringLiteral("priority"), true}};
            request.resultType = orvex::FetchRequest::ResultType::dictionaries;
            request.propertiesToFetch = {QStringLiteral("priority")};
            // The values alone, without a dictionary per note: in a project
            // of a thousand notes the dictionaries cost more than the read.
            std::vector<double> priorities;
            // Stays true when there are no rows, which is what lets an empty document count as
            // numbered.
            bool allNumbers = true;
            database.managedObjectContext()->visitDictionaryValues(request, [&](QVariant *values) {
                bool isNumber = false;
                // For a null, isNumber stays false, so the -1 is a mere placeholder: the whole
                // result is given up below.
                priorities.push_back(values[0].isNull() ? -1 : values[0].toDouble(&isNumber));
                allNumbers = allNumbers && isNumber;
            });
            if (!allNumbers)
                return std::nullopt;
            const auto count = qsizetype(priorities.size());
            std::vector<bool> taken(priorities.size(), false);
            for (const double priority : priorities) {
                // Written as a negation so that NaN fails as well as negative numbers. The range
                // is tested before the conversion to an integer, which is undefined for a double
                // that does not fit. The last part rejects fractions: 1.5 converts to 1 and
                // differs.
                if (!(priority >= 0) || priority >= double(count) || priority != double(qsizetype(priority)))
                    return std::nullopt;
                const auto index = size_t(priority);
                // With n priorities, all within 0 to n-1, a gap is possible only if some value
                // occurs twice. Refusing duplicates therefore proves that every place is filled,
                // and no second pass is needed.
                if (taken[index])
                    return std::nullopt;
                taken[index] = true;
            }
            return count;
        });
}

// More than one section can carry the event's identifier; with no sort descriptors, their order is
// not set.
QList<Section> sectionsLinkedTo(UIDatabase &database, const CalendarManagerEvent &event, DocumentParts including) {
    return sections(database,
                    orvex::Predicate::withFormat(QStringLiteral("%K = %@"), {QStringLiteral("eventIdentifier"), event.identifier()}),
                    {}, 0, including);
}

// Matches sections that overlap the range from `between` to `and_`. For a range of 10 to 20, a
// section of 12 to 25 starts inside, 5 to 15 ends inside and 5 to 25 spans it. One of 5 to 10 or
// of 20 to 30 merely touches the range and does not match.
orvex::Predicate predicateForSections(platform::Date between, platform::Date and_, bool linkedToEventsOnly) {
    const QString start = QStringLiteral("startDate");
    const QString end = QStringLiteral("endDate");
    const QVariant s = sectionDateArgument(between);
    const QVariant e = sectionDateArgument(and_);
    // The start is inclusive here, so a section that starts and ends at the range's first moment
    // matches through this case, although the next one excludes it.
    const orvex::Predicate startsInside = orvex::Predicate::withFormat(QStringLiteral("%K >= %@ AND %K < %@"), {start, s, start, e});
    const orvex::Predicate endsInside = orvex::Predicate::withFormat(QStringLiteral("%K > %@ AND %K <= %@"), {end, s, end, e});
    // Needed for a section that contains the whole range: neither its start nor its end lies
    // inside, so the other two cases miss it.
    const orvex::Predicate spans = orvex::Predicate::withFormat(QStringLiteral("%K < %@ AND %K >= %@"), {start, s, end, e});
    const orvex::Predicate inRange = orvex::Predicate::orPredicate({startsInside, endsInside, spans});
    if (!linkedToEventsOnly)
        return inRange;
    return orvex::Predicate::andPredicate(
        {inRange, orvex::Predicate::withFormat(QStringLiteral("%K != nil"), {QStringLiteral("eventIdentifier")})});
}

// Earliest start first. Of two sections that start together, the one that ends later comes first,
// so a longer one precedes those within it. The identifier comes last to settle sections alike in
// dates and title.
QList<orvex::SortDescriptor> defaultDateSortDescriptorsForSections() {
    return {{QStringLiteral("startDate"), true},
            {QStringLiteral("endDate"), false},
            {QStringLiteral("title"), true},
            {QStringLiteral("identifier"), true}};
}

QList<Section> sectionsBetween(UIDatabase &database, platform::Date between, platform::Date and_,
                               const std::optional<QList<orvex::SortDescriptor>> &sortedBy, qsizetype limitedTo,
                               bool linkedToEventsOnly, DocumentParts including) {
    // The default order replaces only an absent `sortedBy`. An empty list counts as given and
    // leaves the sections unsorted.
    return sections(database, predicateForSections(between, and_, linkedToEventsOnly),
                    sortedBy.value_or(defaultDateSortDescriptorsForSections()), limitedTo, including);
}

QList<Section> sectionsIn(UIDatabase &database, const orvex::DayRange &in,
                          const std::optional<QList<orvex::SortDescriptor>> &sortedBy, qsizetype limitedTo,
                          bool linkedToEventsOnly, DocumentParts including) {
    // One zone value serves both ends of the range. Since it is the current one, the same days can
    // select other sections once the time zone changes.
    const platform::TimeZone zone = platform::TimeZone::current();
    return sectionsBetween(database, in.startDate(zone), in.endDate(zone), sortedBy, limitedTo, linkedToEventsOnly, including);
}

// Gives rows instead of models, for callers that need a few properties or grouped or distinct
// values. The arguments go into the request unchanged, so the keys must be those of the stored
// section entity, and no default order is added.
QList<QVariantMap> sectionProperties(UIDatabase &database, const std::optional<orvex::Predicate> &matching,
                                     const QList<orvex::SortDescriptor> &sortedBy, qsizetype limitedTo,
                                     const QStringList &propertiesToFetch, const QStringList &groupedBy,
                                     bool distinctResults) {
    return UIDatabaseQuerySupport::readOrLog<QList<QVariantMap>>(
        database, QStringLiteral("Failed to fetch the section properties for predicate "), [&] { return UIDatabaseQuerySupport::describe(matching); },
        [&] {
            orvex::FetchRequest request;
            request.entityName = UIDatabaseModel::section;
            request.predicate = matching;
            request.sortDescriptors = sortedBy;
            request.fetchLimit = limitedTo;
            request.resultType = orvex::FetchRequest::ResultType::dictionaries;
            request.propertiesToFetch = propertiesToFetch;
            request.propertiesToGroupBy = groupedBy;
            request.returnsDistinctResults = distinctResults;
            return database.managedObjectContext()->fetchDictionaries(request);
        });
}

} // namespace ondrix
