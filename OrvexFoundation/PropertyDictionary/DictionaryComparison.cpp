#include "OrvexFoundation/PropertyDictionary/DictionaryComparison.h"

#include "OrvexFoundation/PropertyDictionary/PropertyValue.h"
#include "Platform/Values/Value.h"

namespace orvex {

bool dictionariesEqual(const QVariantMap &a, const QVariantMap &b) {
    return platform::dictionariesEqual(a, b);
}

void difference(QVariantMap &dictionary, const QVariantMap &other) {
    QVariantMap removed;
    for (auto it = other.cbegin(); it != other.cend(); ++it) {
        if (!valueRepresentsNil(it.value()) && !dictionary.contains(it.key()))
            removed.insert(it.key(), nilPlaceholder());
    }
    for (auto it = dictionary.begin(); it != dictionary.end();) {
        const auto counterpart = other.constFind(it.key());
        const bool same = counterpart == other.cend()
                              ? valueRepresentsNil(it.value())
                              : (valueRepresentsNil(it.value()) && valueRepresentsNil(*counterpart)) ||
                                    platform::valuesEqual(it.value(), *counterpart);
        if (same)
            it = dictionary.erase(it);
        else
            ++it;
    }
    dictionary.insert(removed);
}

} // namespace orvex
