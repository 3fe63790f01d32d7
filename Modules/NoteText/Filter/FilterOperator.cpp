/*
 * Converts a compound filter's operator to its 16-bit number and back.
 */
#include "Filter/FilterOperator.h"

#include "OrvexFoundation/Core/RawRepresentable.h"

namespace ondrix {

qint16 rawValue(FilterOperator filterOperator) {
    return static_cast<qint16>(filterOperator);
}

std::optional<FilterOperator> fromRawValue(std::type_identity<FilterOperator>, qint16 rawValue) {
    // The list has to name every case: one left out could be written but not read back.
    return orvex::caseWithRawValue(rawValue, {FilterOperator::or_, FilterOperator::and_, FilterOperator::not_});
}

} // namespace ondrix
