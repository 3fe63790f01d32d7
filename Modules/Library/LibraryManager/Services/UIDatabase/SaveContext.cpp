/*
 * Tells an observer whether it may skip a signal that it caused itself, and lets a save carry its
 * source, exempt data sources and flags.
 */
#include "LibraryManager/Services/UIDatabase/SaveContext.h"
#include <algorithm>

namespace ondrix {

bool Context::signalCanBeIgnored(const void *observer) const {
    if (!flags().contains(ContextFlags::sourceCanIgnoreDataSourceSignals))
        return false;
    // For a `SaveContext` this locks the weak source, which keeps it alive during the comparison.
    // The null test stops a null observer from matching a source that is gone.
    const std::shared_ptr<const void> current = source();
    return current && current.get() == observer;
}

// The exempt data sources are held strongly and live as long as the context; the source is not.
SaveContext::SaveContext(const std::shared_ptr<const void> &source,
                         QList<std::shared_ptr<const void>> dataSourcesExemptFromCacheInvalidation, ContextFlags flags)
    : m_source(source), m_exempt(std::move(dataSourcesExemptFromCacheInvalidation)), m_flags(flags) {}

QString SaveContext::description() const {
    const std::shared_ptr<const void> current = source();
    return QStringLiteral("SaveContext(source: %1, dataSourcesExemptFromCacheInvalidation: %2, flags: %3)")
        .arg(current ? QStringLiteral("0x%1").arg(quintptr(current.get()), 0, 16) : QStringLiteral("nil"))
        .arg(m_exempt.size())
        .arg(flags().rawValue());
}

bool SaveContext::shouldExemptFromCacheInvalidation(const void *dataSource) const {
    return std::any_of(m_exempt.begin(), m_exempt.end(),
                       [&](const std::shared_ptr<const void> &exempt) { return exempt.get() == dataSource; });
}

} // namespace ondrix
