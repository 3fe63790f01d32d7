#pragma once
#include "OrvexFoundationExport.h"
#include <memory>
#include "OrvexFoundation/ObjectStore/PredicateSQL.h"

namespace orvex {

class Predicate;

/// A predicate made ready to be evaluated over many objects: every key is
/// checked and every value converted to its stored form once, and IN lists
/// become hash sets, so one object costs a lookup per key the predicate
/// names rather than a pass over each list. Same results as the SQL of
/// `sqlCondition`; the constructor throws what it would throw.
class ORVEX_FOUNDATION_EXPORT PredicateEvaluator {
public:
    PredicateEvaluator(const Predicate &predicate, const PredicateColumns &columns);
    ~PredicateEvaluator();
    PredicateEvaluator(PredicateEvaluator &&) noexcept;
    PredicateEvaluator &operator=(PredicateEvaluator &&) noexcept;

    /// Whether the object whose stored values `row` gives matches.
    [[nodiscard]] bool matches(const detail::PredicateRowAccess &row) const;
    template <typename ValueForKey>
    [[nodiscard]] bool matches(ValueForKey &&valueForKey) const {
        struct Access final : detail::PredicateRowAccess {
            explicit Access(ValueForKey &function) : function(function) {}
            QVariant value(const QString &key) const override { return function(key); }
            ValueForKey &function;
        } access(valueForKey);
        return matches(static_cast<const detail::PredicateRowAccess &>(access));
    }

    /// One prepared node of the tree (defined in the source file).
    struct Node;

private:
    std::unique_ptr<Node> m_root;
};

} // namespace orvex
