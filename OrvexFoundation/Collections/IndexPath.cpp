#include "OrvexFoundation/Collections/IndexPath.h"

namespace orvex {

IndexPath IndexPath::appending(qsizetype index) const {
    IndexPath path = *this;
    path.m_indexes.push_back(index);
    return path;
}

IndexPath IndexPath::droppingLast() const {
    IndexPath path = *this;
    if (!path.m_indexes.empty())
        path.m_indexes.pop_back();
    return path;
}

} // namespace orvex
