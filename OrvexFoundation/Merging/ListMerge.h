#pragma once
#include "OrvexFoundationExport.h"
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <algorithm>
#include <optional>
#include "OrvexFoundation/Core/Identifiable.h"
#include "OrvexFoundation/Core/Prioritizable.h"
#include "OrvexFoundation/Core/SoftDeletable.h"
#include "OrvexFoundation/Merging/Mergable.h"
#include "OrvexFoundation/Merging/MergeContext.h"
#include "OrvexFoundation/Merging/Obsoletable.h"
#include "OrvexFoundation/PropertyDictionary/KeyValuePairs.h"

namespace orvex {

/// Elements a list merge can pair and merge: identified, mergeable, soft-deletable.
template <typename T>
concept ListMergeable = Identifiable<T> && Mergable<T> && SoftDeletable<T>;

/// The order a merged list is sorted in: priority order (NaN last, then
/// identifier) for prioritized elements, the elements' own `<` otherwise.
struct ORVEX_FOUNDATION_EXPORT ElementOrder {
    template <typename T>
    [[nodiscard]] bool operator()(const T &a, const T &b) const {
        if constexpr (Prioritizable<T> && Identifiable<T>)
            return priorityOrder(a, b);
        else
            return a < b;
    }
};

/// The identifiers of the elements each side changed since the ancestor,
/// when the caller knows them.
struct ORVEX_FOUNDATION_EXPORT BranchChanges {
    QSet<QString> own;
    QSet<QString> counterpart;
};

/// A merged list and the identifiers of the elements in which it may differ
/// from own's list.
template <typename T>
struct ORVEX_FOUNDATION_EXPORT ListMergeResult {
    QList<T> elements;
    QSet<QString> changedIdentifiers;
};

/// Three-way merge of a list of records (own, counterpart, common ancestor),
/// pairing the elements by identifier (the first of repeated identifiers
/// counts). For each identifier on own's or the counterpart's side, the first
/// rule that applies:
/// 1. marked deleted on either side: dropped (a delete wins over an edit);
/// 2. branch changes given, present in all three and changed by neither
///    side: own's element, unmerged and not reported as changed;
/// 3. absent from own: the counterpart's when the ancestor lacks it too (the
///    counterpart added it), else dropped (own removed it);
/// 4. on both sides but not in the ancestor: own's (both added it);
/// 5. in all three: own's merged with the counterpart's against the ancestor's;
/// 6. absent from the counterpart: dropped when the ancestor had it (the
///    counterpart removed it), else own's (own added it).
/// Rules 1, 3, 5 and the dropping case of 6 report the identifier as changed.
/// Every element of the three lists that the result lacks is an orphan
/// (taken from own, else counterpart, else ancestor); a given context gets
/// them in one `deleteOrphans` call, possibly empty. The result is sorted
/// with `order` (stable, from own's order then the counterpart's).
template <ListMergeable T, typename Order = ElementOrder>
[[nodiscard]] ListMergeResult<T> mergedListReportingChanges(const QList<T> &own, const QList<T> &counterpart,
                                                            const QList<T> &commonAncestor,
                                                            MergeContext *context = nullptr,
                                                            const std::optional<BranchChanges> &branchChanges = {},
                                                            Order order = {}) {
    const QHash<QString, T> ownByIdentifier = elementsByKey(own);
    const QHash<QString, T> counterpartByIdentifier = elementsByKey(counterpart);
    const QHash<QString, T> ancestorByIdentifier = elementsByKey(commonAncestor);

    ListMergeResult<T> result;
    QSet<QString> kept;
    QSet<QString> visited;
    const auto visit = [&](const QString &identifier) {
        if (visited.contains(identifier))
            return;
        visited.insert(identifier);
        const auto o = ownByIdentifier.constFind(identifier);
        const auto c = counterpartByIdentifier.constFind(identifier);
        const auto a = ancestorByIdentifier.constFind(identifier);
        const bool hasOwn = o != ownByIdentifier.cend();
        const bool hasCounterpart = c != counterpartByIdentifier.cend();
        const bool hasAncestor = a != ancestorByIdentifier.cend();
        const auto keep = [&](const T &element) {
            result.elements.append(element);
            kept.insert(identifier);
        };

        if ((hasOwn && o->markedDeleted()) || (hasCounterpart && c->markedDeleted())) {
            result.changedIdentifiers.insert(identifier);
        } else if (branchChanges && hasOwn && hasCounterpart && hasAncestor &&
                   !branchChanges->own.contains(identifier) && !branchChanges->counterpart.contains(identifier)) {
            keep(*o);
        } else if (!hasOwn) {
            if (!hasAncestor)
                keep(*c);
            result.changedIdentifiers.insert(identifier);
        } else if (hasCounterpart && !hasAncestor) {
            keep(*o);
        } else if (hasCounterpart) {
            const T mergedElement = o->merged(*c, *a, context);
            if (!mergedElement.markedDeleted())
                keep(mergedElement);
            result.changedIdentifiers.insert(identifier);
        } else if (hasAncestor) {
            result.changedIdentifiers.insert(identifier);
        } else {
            keep(*o);
        }
    };
    for (const T &element : own)
        visit(element.identifier());
    for (const T &element : counterpart)
        visit(element.identifier());

    if (context) {
        MergeOrphans orphans;
        QSet<QString> reported;
        const auto report = [&](const QList<T> &list) {
            for (const T &element : list) {
                const QString identifier = element.identifier();
                if (!kept.contains(identifier) && !reported.contains(identifier)) {
                    reported.insert(identifier);
                    orphans.push_back(element);
                }
            }
        };
        report(own);
        report(counterpart);
        report(commonAncestor);
        context->deleteOrphans(orphans);
    }

    std::stable_sort(result.elements.begin(), result.elements.end(), order);
    return result;
}

/// The list merge without the changed identifiers (see above).
template <ListMergeable T>
[[nodiscard]] QList<T> merged(const QList<T> &own, const QList<T> &counterpart, const QList<T> &commonAncestor,
                              MergeContext *context = nullptr) {
    return mergedListReportingChanges(own, counterpart, commonAncestor, context).elements;
}

/// Hands the context every element of the ancestor's list whose identifier
/// `list` no longer has (in one `deleteOrphans` call, when there are any),
/// and asks each element both lists have, paired by identifier, for its own
/// obsolete values. Changes nothing.
template <Identifiable T>
void deleteObsoleteValues(const QList<T> &list, const QList<T> &foundInAncestor, MergeContext &context) {
    const QHash<QString, T> byIdentifier = elementsByKey(list);
    MergeOrphans orphans;
    QSet<QString> visited;
    for (const T &ancestorElement : foundInAncestor) {
        const QString identifier = ancestorElement.identifier();
        if (visited.contains(identifier))
            continue;
        visited.insert(identifier);
        const auto element = byIdentifier.constFind(identifier);
        if (element == byIdentifier.cend()) {
            orphans.push_back(ancestorElement);
        } else {
            if constexpr (Obsoletable<T>)
                element->deleteObsoleteValues(ancestorElement, context);
        }
    }
    if (!orphans.empty())
        context.deleteOrphans(orphans);
}

} // namespace orvex
