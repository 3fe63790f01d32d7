#pragma once
#include "OrvexFoundationExport.h"
#include <QByteArray>
#include <optional>
#include "OrvexFoundation/PropertyDictionary/JSONValue.h"
#include "OrvexFoundation/PropertyDictionary/PropertyDictionaryTransformable.h"

namespace orvex {

/// Gives a property-dictionary record its JSON form. A record adopts it by
/// deriving from it with its own type:
///
///     class Document : public orvex::JSONTransformable<Document> { … };
///
/// `json()` and `prettyPrintedJSON()` are the record's property dictionary as
/// UTF-8 JSON text (none when it cannot be written); `Document::withJSON` and
/// `setPropertyValuesFromJSON` read such a text back through
/// `setPropertyValues`, throwing platform::JsonError for anything but a JSON
/// object (JSONValue.h).
template <typename Derived>
class ORVEX_FOUNDATION_EXPORT JSONTransformable {
public:
    [[nodiscard]] std::optional<QByteArray> json() const { return jsonData(self().propertyDictionary(), false); }
    [[nodiscard]] std::optional<QByteArray> prettyPrintedJSON() const {
        return jsonData(self().propertyDictionary(), true);
    }

    [[nodiscard]] static Derived withJSON(const QByteArray &data) {
        static_assert(PropertyDictionaryTransformable<Derived>);
        return detail::recordWithPropertyDictionary<Derived>(dictionaryWithJSON(data));
    }

    /// Nothing changes when the text cannot be read.
    void setPropertyValuesFromJSON(const QByteArray &data) {
        static_cast<Derived &>(*this).setPropertyValues(dictionaryWithJSON(data));
    }

protected:
    JSONTransformable() = default;
    ~JSONTransformable() = default;

private:
    [[nodiscard]] const Derived &self() const { return static_cast<const Derived &>(*this); }
};

} // namespace orvex
