#include "Filter/Filter.h"

#include "OrvexFoundation/PropertyDictionary/DictionaryComparison.h"

namespace ondrix {

Filter::~Filter() = default;

bool filtersEqual(const Filter &a, const Filter &b) {
    return orvex::dictionariesEqual(a.propertyDictionary(), b.propertyDictionary());
}

} // namespace ondrix
