/*
 * Compares two lists of groups in two passes, first the groups by identifier, then the rows of
 * each surviving group, and collects the results as positions and moves. The constructor does all
 * the work, and the finished object is read through its accessors. The second pass relies on the
 * first: it skips the positions found deleted and pairs the remaining old groups with new ones by
 * identifier.
 */
#include "DataSources/SectionList/GroupViewModelDiff.h"
#include <QHash>
#include "DataSources/SectionList/SectionListItemGroupViewModel.h"
#include "OrvexFoundation/Logging/Logger.h"
#include "OrvexFoundation/Merging/CollectionDifference.h"

namespace ondrix {

DiffError::DiffError(const QString &identifier)
    : orvex::Error(QStringLiteral("ondrix.DiffError"), 0,
                   QStringLiteral("The note list has no group with the identifier %1").arg(identifier)),
      m_identifier(identifier) {}

DiffError::~DiffError() = default;

namespace {

QStringList groupIdentifiers(const QList<SectionListItemGroupViewModel> &groups) {
    QStringList identifiers;
    identifiers.reserve(groups.size());
    for (const SectionListItemGroupViewModel &group : groups)
        identifiers.append(group.identifier());
    return identifiers;
}

QStringList itemIdentifiers(const SectionListItemGroupViewModel &group) {
    QStringList identifiers;
    identifiers.reserve(group.items().size());
    // A null row counts as an empty identifier instead of being skipped, so that positions in this
    // list stay equal to positions in items().
    for (const SectionListItemViewModelPtr &item : group.items())
        identifiers.append(item ? item->sectionIdentifier() : QString());
    return identifiers;
}

} // namespace

GroupViewModelDiff::GroupViewModelDiff(const QList<SectionListItemGroupViewModel> &from,
                                       const QList<SectionListItemGroupViewModel> &to, bool inferMoves) {
    const QStringList oldIdentifiers = groupIdentifiers(from);
    const QStringList newIdentifiers = groupIdentifiers(to);
    const auto sections =
        orvex::CollectionDifference::between(oldIdentifiers, newIdentifiers).processChanges(inferMoves);
    m_sectionsToInsert = sections.insertions;
    m_sectionsToDelete = sections.deletions;
    for (const auto &move : sections.moves)
        m_sectionsToMove.push_back({move.from, move.to});

    // The first position of each identifier in the new list.
    QHash<QString, qsizetype> newPositions;
    newPositions.reserve(newIdentifiers.size());
    // Walking backwards lets the first position win, because QHash::insert replaces an earlier
    // value: for A, B, A it stores A at 2, B at 1, then A at 0.
    for (qsizetype position = newIdentifiers.size() - 1; position >= 0; --position)
        newPositions.insert(newIdentifiers.at(position), position);

    for (qsizetype oldPosition = 0; oldPosition < from.size(); ++oldPosition) {
        // The rows of a deleted group go with their section, so no index paths are listed for
        // them.
        if (m_sectionsToDelete.contains(oldPosition))
            continue;
        const SectionListItemGroupViewModel &oldGroup = from.at(oldPosition);
        const auto found = newPositions.constFind(oldGroup.identifier());
        if (found == newPositions.cend()) {
            orvex::Log().warning([&] {
                return QStringLiteral("Unexpected not to find groupViewModel with key ") + oldGroup.identifier() +
                       QStringLiteral(" in the current model state");
            });
            // Throwing out of the constructor means the caller gets no partly filled diff.
            throw DiffError(oldGroup.identifier());
        }
        const qsizetype newPosition = *found;
        const auto items = orvex::CollectionDifference::between(itemIdentifiers(oldGroup), itemIdentifiers(to.at(newPosition)))
                               .processChanges(inferMoves);
        // Insertions carry the new section, deletions the old one and moves both. If a group goes
        // from section 0 to 2, a row inserted at 1 is item 1 of section 2, and a row deleted at 1
        // is item 1 of section 0.
        for (const qsizetype item : items.insertions)
            m_indicesToInsert.push_back(orvex::IndexPath::forItem(item, newPosition));
        for (const auto &move : items.moves)
            m_indicesToMove.push_back(
                {orvex::IndexPath::forItem(move.from, oldPosition), orvex::IndexPath::forItem(move.to, newPosition)});
        for (const qsizetype item : items.deletions)
            m_indicesToDelete.push_back(orvex::IndexPath::forItem(item, oldPosition));
    }
}

bool GroupViewModelDiff::isEmpty() const {
    return m_sectionsToInsert.isEmpty() && m_sectionsToDelete.isEmpty() && m_sectionsToMove.empty() &&
           m_indicesToInsert.empty() && m_indicesToDelete.empty() && m_indicesToMove.empty();
}

} // namespace ondrix
