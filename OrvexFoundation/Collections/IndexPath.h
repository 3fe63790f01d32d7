#pragma once
#include "OrvexFoundationExport.h"
#include <QtGlobal>
#include <compare>
#include <initializer_list>
#include <vector>

namespace orvex {

/// A path of positions into nested lists. A list view's row is the path
/// (section, item): `IndexPath::forItem(item, section)`.
class ORVEX_FOUNDATION_EXPORT IndexPath {
public:
    IndexPath() = default;
    IndexPath(std::initializer_list<qsizetype> indexes) : m_indexes(indexes) {}
    explicit IndexPath(std::vector<qsizetype> indexes) : m_indexes(std::move(indexes)) {}
    static IndexPath forItem(qsizetype item, qsizetype section) { return IndexPath{section, item}; }

    [[nodiscard]] qsizetype count() const { return qsizetype(m_indexes.size()); }
    [[nodiscard]] bool isEmpty() const { return m_indexes.empty(); }
    [[nodiscard]] qsizetype operator[](qsizetype position) const { return m_indexes.at(size_t(position)); }
    /// The first and second positions; only for paths of at least two.
    [[nodiscard]] qsizetype section() const { return m_indexes.at(0); }
    [[nodiscard]] qsizetype item() const { return m_indexes.at(1); }
    [[nodiscard]] const std::vector<qsizetype> &indexes() const { return m_indexes; }

    [[nodiscard]] IndexPath appending(qsizetype index) const;
    [[nodiscard]] IndexPath droppingLast() const;

    friend bool operator==(const IndexPath &, const IndexPath &) = default;
    /// Position by position; a path sorts before the longer paths it begins.
    friend std::strong_ordering operator<=>(const IndexPath &a, const IndexPath &b) {
        return a.m_indexes <=> b.m_indexes;
    }

private:
    std::vector<qsizetype> m_indexes;
};

} // namespace orvex
