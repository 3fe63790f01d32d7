#pragma once
#include "OrvexFoundationExport.h"
#include <QtGlobal>
#include <initializer_list>
#include <vector>

namespace orvex {

/// A set of non-negative positions, kept in ascending order.
class ORVEX_FOUNDATION_EXPORT IndexSet {
public:
    IndexSet() = default;
    IndexSet(std::initializer_list<qsizetype> indexes);

    /// Adds the position; negative positions are not positions and are ignored.
    void insert(qsizetype index);
    void remove(qsizetype index);
    [[nodiscard]] bool contains(qsizetype index) const;
    [[nodiscard]] qsizetype count() const { return qsizetype(m_indexes.size()); }
    [[nodiscard]] bool isEmpty() const { return m_indexes.empty(); }

    /// Ascending.
    [[nodiscard]] const std::vector<qsizetype> &indexes() const { return m_indexes; }
    [[nodiscard]] auto begin() const { return m_indexes.begin(); }
    [[nodiscard]] auto end() const { return m_indexes.end(); }

    friend bool operator==(const IndexSet &, const IndexSet &) = default;

private:
    std::vector<qsizetype> m_indexes;
};

} // namespace orvex
