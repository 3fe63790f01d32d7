#pragma once
#include <QString>
#include <QVariantMap>
#include <memory>

namespace ondrix {

/// A filter in its stored form: the property dictionary it is kept as and
/// the name of its type, which a compound filter writes beside each member
/// so that it can make the member again. Filters of any kinds compare equal
/// when their dictionaries are equal.
class Filter {
public:
    virtual ~Filter();

    /// The unqualified name of the filter's type ("CompoundFilter", "TagFilter", …).
    [[nodiscard]] virtual QString filterType() const = 0;
    [[nodiscard]] virtual QVariantMap propertyDictionary() const = 0;

protected:
    Filter() = default;
    Filter(const Filter &) = default;
    Filter &operator=(const Filter &) = default;
};

/// Members of compound filters are shared and never changed in place.
using FilterPointer = std::shared_ptr<const Filter>;

/// Equal property dictionaries, whatever the filters' types.
[[nodiscard]] bool filtersEqual(const Filter &a, const Filter &b);

} // namespace ondrix
