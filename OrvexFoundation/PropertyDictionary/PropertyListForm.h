#pragma once
#include "OrvexFoundationExport.h"
#include <QByteArray>
#include <QVariantMap>
#include <optional>
#include "Platform/Values/PropertyList.h"

namespace orvex {

// Property-list forms of property dictionaries. Property lists cannot hold
// null, so the writer leaves nil markers out; reading a record back therefore
// treats every key its dictionary form has and the property list lacks as
// absent (`dictionaryRestoringNilMarkers`), so an optional cleared before
// writing is cleared after reading too.

/// The dictionary as a property list; none when something in it has no
/// property-list form (attributed text, URLs kept as values, …).
[[nodiscard]] ORVEX_FOUNDATION_EXPORT std::optional<QByteArray> propertyListData(const QVariantMap &dictionary,
                                                         platform::PropertyListFormat format);

/// The dictionary a property list holds (either format). Throws
/// platform::PropertyListError for data that is not a property list or whose
/// root is not a dictionary.
[[nodiscard]] ORVEX_FOUNDATION_EXPORT QVariantMap dictionaryWithPropertyList(const QByteArray &data);

/// `dictionary` with the nil marker under every key of `keys` it lacks.
[[nodiscard]] ORVEX_FOUNDATION_EXPORT QVariantMap dictionaryRestoringNilMarkers(QVariantMap dictionary, const QVariantMap &keys);

} // namespace orvex
