#pragma once
#include "OndrixNoteTextExport.h"
#include <QString>
#include <QVariantMap>
#include <optional>
#include "Filter/Filter.h"
#include "Filter/FilterCondition.h"
#include "Models/TagValue.h"

namespace orvex {
class Predicate;
}

namespace ondrix {

/// The keys a tag filter adds to the shared ones.
enum class TagFilterProperty { value, valueCondition };
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT QString rawValue(TagFilterProperty key);

/// Selects the notes that carry a tag whose name meets a condition and,
/// when both a value and a value condition are given, whose value meets
/// that one. The database finds the tags with one fetch; the given notes
/// that own one of them are selected. Stored as a member of a compound
/// filter with "filterType" "TagFilter".
class ONDRIX_NOTE_TEXT_EXPORT TagFilter final : public Filter {
public:
    /// The one case, `tag(name:condition:value:valueCondition:)`.
    [[nodiscard]] static TagFilter tag(const QString &name, FilterCondition condition,
                                       const std::optional<TagValue> &value = std::nullopt,
                                       const std::optional<FilterCondition> &valueCondition = std::nullopt);
    /// The filter for a tag typed in search text: the name alone with
    /// `contains`; with a value, `equalTo` and a value condition by the
    /// value's kind (texts and numbers equal, dates and relative days on or
    /// before, reminders on or after).
    [[nodiscard]] static TagFilter withNameAndValue(const QString &name, const std::optional<TagValue> &value);
    /// The stored form. None unless "property" and "condition" are texts, the
    /// condition names one and "query" is present (a text for "tag"). An
    /// unreadable value or value condition is left out; another "property"
    /// reads as an empty `contains` name.
    [[nodiscard]] static std::optional<TagFilter> withPropertyDictionary(const QVariantMap &dictionary);

    [[nodiscard]] QString name() const { return m_name; }
    [[nodiscard]] FilterCondition condition() const { return m_condition; }
    [[nodiscard]] std::optional<TagValue> value() const { return m_value; }
    [[nodiscard]] std::optional<FilterCondition> valueCondition() const { return m_valueCondition; }

    [[nodiscard]] QString filterType() const override;
    [[nodiscard]] QVariantMap propertyDictionary() const override;
    [[nodiscard]] QString minimumDescription() const override;
    /// The normalised words of the name and of a text value, as tag terms.
    [[nodiscard]] QSet<SearchTerm> matchingTerms() const override;
    [[nodiscard]] QSet<Section> apply(const QSet<Section> &sections, FilterDatabase &from) const override;

    /// The predicate over the database's tags: the name's, and the value's
    /// when both value and value condition are given. Reads today's date and
    /// the current time zone for relative days and reminders.
    [[nodiscard]] orvex::Predicate fetchPredicate() const;

    friend bool operator==(const TagFilter &a, const TagFilter &b) { return filtersEqual(a, b); }

private:
    TagFilter(QString name, FilterCondition condition, std::optional<TagValue> value,
              std::optional<FilterCondition> valueCondition);
    [[nodiscard]] bool hasValueTest() const { return m_value && m_valueCondition; }

    QString m_name;
    FilterCondition m_condition;
    std::optional<TagValue> m_value;
    std::optional<FilterCondition> m_valueCondition;
};

} // namespace ondrix
