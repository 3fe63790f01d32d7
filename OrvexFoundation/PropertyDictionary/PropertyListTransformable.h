#pragma once
#include "OrvexFoundationExport.h"
#include <QByteArray>
#include <optional>
#include "OrvexFoundation/PropertyDictionary/PropertyDictionaryTransformable.h"
#include "OrvexFoundation/PropertyDictionary/PropertyListForm.h"

namespace orvex {

/// Gives a property-dictionary record its property-list form. A record
/// adopts it by deriving from it with its own type:
///
///     class Device : public orvex::PropertyListTransformable<Device> { … };
///
/// `propertyList()` is the record's property dictionary as a property list
/// (binary unless told otherwise, since XML cannot carry every character a
/// text may hold; none when it cannot be written).
/// `Device::withPropertyList` and `setPropertyValuesFromPropertyList` read
/// either format back, throwing platform::PropertyListError for bad data; a
/// key the record writes and the property list lacks reads as absent, since a
/// property list cannot hold the nil marker.
template <typename Derived>
class ORVEX_FOUNDATION_EXPORT PropertyListTransformable {
public:
    [[nodiscard]] std::optional<QByteArray>
    propertyList(platform::PropertyListFormat format = platform::PropertyListFormat::binary) const {
        return propertyListData(static_cast<const Derived &>(*this).propertyDictionary(), format);
    }

    [[nodiscard]] static Derived withPropertyList(const QByteArray &data) {
        static_assert(PropertyDictionaryTransformable<Derived>);
        Derived value;
        value.setPropertyValuesFromPropertyList(data);
        return value;
    }

    /// Nothing changes when the data cannot be read.
    void setPropertyValuesFromPropertyList(const QByteArray &data) {
        Derived &self = static_cast<Derived &>(*this);
        self.setPropertyValues(dictionaryRestoringNilMarkers(dictionaryWithPropertyList(data), self.propertyDictionary()));
    }

protected:
    PropertyListTransformable() = default;
    ~PropertyListTransformable() = default;
};

} // namespace orvex
