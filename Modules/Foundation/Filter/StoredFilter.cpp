#include "Filter/StoredFilter.h"

#include <utility>

namespace ondrix {

StoredFilter::StoredFilter(QString filterType, QVariantMap propertyDictionary)
    : m_filterType(std::move(filterType)), m_propertyDictionary(std::move(propertyDictionary)) {
    // The type name travels beside the dictionary, not in it.
    m_propertyDictionary.remove(QStringLiteral("filterType"));
}

} // namespace ondrix
