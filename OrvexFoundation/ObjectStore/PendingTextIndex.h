#pragma once
#include "OrvexFoundationExport.h"
#include <QHash>
#include <QString>
#include <optional>
#include <vector>

class QVariant;

namespace orvex {

class EntityDescription;
class ManagedObject;
class Predicate;
class PredicateColumns;

/// The texts a fetch's predicate requires of one attribute: `key == "x"`,
/// `key IN {"x", …}`, or such a term of an AND. Only an object that stores
/// one of them there can match.
struct ORVEX_FOUNDATION_EXPORT PendingTextLookup {
    int attribute = -1;
    QStringList texts;

    /// Null when the predicate requires no such texts (then every pending
    /// object has to be looked at).
    [[nodiscard]] static std::optional<PendingTextLookup> of(const Predicate &predicate, const EntityDescription &entity,
                                                             const PredicateColumns &columns);
};

/// A context's pending objects of one entity by the text they store in one
/// attribute, so that a fetch looks only at the objects that may match
/// instead of every pending one (which made a run of unsaved writes
/// quadratic). An object is added under each text it has had while pending,
/// so the candidates are a superset: the caller still evaluates the
/// predicate on each. Objects without a text there are left out, as no
/// lookup of texts can match them.
class ORVEX_FOUNDATION_EXPORT PendingTextIndex {
public:
    explicit PendingTextIndex(int attribute) : m_attribute(attribute) {}

    [[nodiscard]] int attribute() const { return m_attribute; }
    void add(ManagedObject *object, const QVariant &stored);
    /// The objects under any of `texts`, each once, in no particular order.
    [[nodiscard]] std::vector<ManagedObject *> candidates(const QStringList &texts) const;

private:
    int m_attribute;
    QHash<QString, std::vector<ManagedObject *>> m_byText;
};

} // namespace orvex
