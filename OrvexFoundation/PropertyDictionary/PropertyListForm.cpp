/*
 * Writes and reads property dictionaries as property lists, and puts back the nil markers that
 * format cannot hold; write errors become an empty optional, read errors are thrown.
 */
#include "OrvexFoundation/PropertyDictionary/PropertyListForm.h"

#include "OrvexFoundation/PropertyDictionary/PropertyValue.h"
#include "Platform/Values/PropertyListError.h"
#include "Platform/Values/Value.h"

namespace orvex {

std::optional<QByteArray> propertyListData(const QVariantMap &dictionary, platform::PropertyListFormat format) {
    try {
        return platform::writePropertyList(dictionary, format);
    } catch (const platform::PropertyListError &) {
        return std::nullopt;
    }
}

QVariantMap dictionaryWithPropertyList(const QByteArray &data) {
    const QVariant root = platform::readPropertyList(data);
    if (platform::valueFamily(root) != platform::ValueFamily::map)
        throw platform::PropertyListError(platform::PropertyListError::Case::malformed,
                                          QStringLiteral("The property list does not hold a dictionary."));
    return root.toMap();
}

// Only the keys of `keys` matter, not their values, and nested dictionaries are not visited. With
// keys `title` and `note` and a dictionary holding just `title`, `note` gains the nil marker,
// which later clears an optional field.
QVariantMap dictionaryRestoringNilMarkers(QVariantMap dictionary, const QVariantMap &keys) {
    for (auto it = keys.cbegin(); it != keys.cend(); ++it) {
        if (!dictionary.contains(it.key()))
            dictionary.insert(it.key(), nilPlaceholder());
    }
    return dictionary;
}

} // namespace orvex
