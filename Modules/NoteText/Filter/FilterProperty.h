#pragma once
#include "OndrixNoteTextExport.h"
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <optional>
#include <type_traits>
#include "Filter/FilterCondition.h"

namespace ondrix {

/// The keys every single filter's dictionary shares: which field the filter
/// tests ("property", the name of the filter's case), the value it compares
/// it with ("query") and how ("condition", the condition's raw value).
enum class FilterProperty { property, query, condition };
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT QString rawValue(FilterProperty key);
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT std::optional<FilterProperty> fromRawValue(std::type_identity<FilterProperty>, const QString &rawValue);

/// The three shared keys of a stored single filter, read the one way every
/// single filter reads them. Stored filters arrive by sync, so nothing in
/// them is trusted.
struct ONDRIX_NOTE_TEXT_EXPORT StoredFilterKeys {
    QString property;
    FilterCondition condition;
    QVariant query;

    /// None unless "property" and "condition" are texts, the condition names
    /// one, and "query" is present.
    [[nodiscard]] static std::optional<StoredFilterKeys> read(const QVariantMap &dictionary);
    /// The query when it is a text.
    [[nodiscard]] std::optional<QString> queryText() const;
};

/// A dictionary with the three shared keys.
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT QVariantMap storedFilterDictionary(const QString &property, FilterCondition condition,
                                                 const QVariant &query);

} // namespace ondrix
