#include "OrvexFoundation/Merging/MergeContext.h"

namespace orvex {

MergeContext::MergeContext() = default;

MergeContext::~MergeContext() = default;

void MergeContext::deleteOrphans(const MergeOrphans &orphans) {
    m_orphans.insert(m_orphans.end(), orphans.begin(), orphans.end());
}

} // namespace orvex
