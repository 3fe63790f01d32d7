#pragma once
#include <QVariantMap>
#include "OrvexFoundation/PropertyDictionary/PropertyDictionaryTransformable.h"

namespace ondrix {

/// `withPropertyDictionary` for records whose only default that differs
/// from one record to the next is a fresh identifier. A stored dictionary
/// brings its own identifier, so the record starts as a copy of a blank one
/// instead of making a fresh identifier only to overwrite it: making one
/// costs more than reading the rest of a small record. The result is the
/// same either way.
template <typename Record>
[[nodiscard]] Record recordFromStoredDictionary(const QVariantMap &dictionary) {
    if (dictionary.value(QStringLiteral("identifier")).typeId() != QMetaType::QString)
        return orvex::withPropertyDictionary<Record>(dictionary);
    thread_local const Record blank;
    Record record = blank;
    record.setPropertyValues(dictionary);
    return record;
}

} // namespace ondrix
