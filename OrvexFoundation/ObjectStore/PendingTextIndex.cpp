/*
 * Narrows a fetch over unsaved objects to those that may match. A lookup is first drawn from the
 * predicate as one attribute and its possible texts; an index filled for that attribute then gives
 * the objects stored under these texts.
 */
#include "OrvexFoundation/ObjectStore/PendingTextIndex.h"
#include <QVariant>
#include <algorithm>
#include "OrvexFoundation/ObjectStore/EntityDescription.h"
#include "OrvexFoundation/ObjectStore/Predicate.h"
#include "OrvexFoundation/ObjectStore/PredicateSQL.h"

namespace orvex {

std::optional<PendingTextLookup> PendingTextLookup::of(const Predicate &predicate, const EntityDescription &entity,
                                                       const PredicateColumns &columns) {
    switch (predicate.kind()) {
    case Predicate::Kind::comparison:
    case Predicate::Kind::oneOf: {
        // The index finds exactly equal texts only, so a comparison with options gets no lookup.
        if (predicate.kind() == Predicate::Kind::comparison &&
            (predicate.comparisonOperator() != Predicate::Operator::equalTo || predicate.options() != 0))
            return std::nullopt;
        const int index = entity.indexOf(predicate.key());
        if (index < 0 || entity.attribute(index).type == AttributeType::transformable)
            return std::nullopt;
        const QVariantList values =
            predicate.kind() == Predicate::Kind::oneOf ? predicate.values() : QVariantList{predicate.value()};
        // An IN with no values gives a lookup with no texts, and so no candidates.
        PendingTextLookup lookup{index, {}};
        lookup.texts.reserve(values.size());
        for (const QVariant &value : values) {
            const QVariant stored = columns.storedValue(predicate.key(), value);
            if (stored.typeId() != QMetaType::QString)
                return std::nullopt;   // nil or a number may match other kinds of stored values
            lookup.texts.append(stored.toString());
        }
        return lookup;
    }
    case Predicate::Kind::conjunction:
        // Every term of an AND must hold, so the first term that gives a lookup is enough to
        // narrow the search.
        for (const Predicate &term : predicate.subpredicates()) {
            if (std::optional<PendingTextLookup> lookup = of(term, entity, columns))
                return lookup;
        }
        return std::nullopt;
    case Predicate::Kind::constant:
    case Predicate::Kind::disjunction:
    case Predicate::Kind::negation:
        return std::nullopt;
    }
    return std::nullopt;
}

void PendingTextIndex::add(ManagedObject *object, const QVariant &stored) {
    if (stored.typeId() != QMetaType::QString)
        return;
    std::vector<ManagedObject *> &objects = m_byText[stored.toString()];
    // Looks at the last entry only, which keeps adding cheap. Adding a, b, a under one text stores
    // a twice.
    if (objects.empty() || objects.back() != object)
        objects.push_back(object);
}

std::vector<ManagedObject *> PendingTextIndex::candidates(const QStringList &texts) const {
    std::vector<ManagedObject *> result;
    for (const QString &text : texts) {
        const auto found = m_byText.constFind(text);
        if (found != m_byText.cend())
            result.insert(result.end(), found->begin(), found->end());
    }
    // Removes repeats, both those within one text and those of an object found under several
    // texts.
    std::sort(result.begin(), result.end());
    result.erase(std::unique(result.begin(), result.end()), result.end());
    return result;
}

} // namespace orvex
