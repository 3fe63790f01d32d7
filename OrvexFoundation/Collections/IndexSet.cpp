#include "OrvexFoundation/Collections/IndexSet.h"
#include <algorithm>

namespace orvex {

IndexSet::IndexSet(std::initializer_list<qsizetype> indexes) {
    for (const qsizetype index : indexes)
        insert(index);
}

void IndexSet::insert(qsizetype index) {
    if (index < 0)
        return;
    const auto position = std::lower_bound(m_indexes.begin(), m_indexes.end(), index);
    if (position == m_indexes.end() || *position != index)
        m_indexes.insert(position, index);
}

void IndexSet::remove(qsizetype index) {
    const auto position = std::lower_bound(m_indexes.begin(), m_indexes.end(), index);
    if (position != m_indexes.end() && *position == index)
        m_indexes.erase(position);
}

bool IndexSet::contains(qsizetype index) const {
    return std::binary_search(m_indexes.begin(), m_indexes.end(), index);
}

} // namespace orvex
