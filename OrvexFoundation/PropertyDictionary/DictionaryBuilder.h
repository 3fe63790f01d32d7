#pragma once
#include "OrvexFoundationExport.h"
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <optional>
#include <ranges>
#include "OrvexFoundation/Core/Keyed.h"
#include "OrvexFoundation/Core/RawRepresentable.h"
#include "OrvexFoundation/Core/StringRepresentable.h"
#include "OrvexFoundation/PropertyDictionary/PropertyDictionaryTransformable.h"
#include "OrvexFoundation/PropertyDictionary/PropertyValue.h"

namespace orvex {

/// Builds a record's property dictionary: one write per key, each storing the
/// value under the key's raw value (a later write to the same key replaces
/// the earlier one). An optional without a value writes the nil marker
/// (`nilPlaceholder()`), so the key is always present and a reader can tell
/// "cleared" from "not written".
///
///     QVariantMap Category::propertyDictionary() const {
///         orvex::DictionaryBuilder<CategoryProperty> builder;
///         builder.add(CategoryProperty::identifier, identifier());
///         builder.add(CategoryProperty::parentIdentifier, parentIdentifier());   // std::optional<QString>
///         builder.add(CategoryProperty::priority, priority());                   // float stays a float
///         return builder.dictionary();
///     }
template <Keyed Key>
class ORVEX_FOUNDATION_EXPORT DictionaryBuilder {
public:
    DictionaryBuilder() = default;

    /// A plain value (PropertyValue.h: text, Boolean, float, double, integer,
    /// date, data, dictionary, list, untyped value).
    template <PropertyValue T>
    void add(Key keyCase, const T &value) {
        m_dictionary.insert(key(keyCase), propertyValue(value));
    }
    /// A text given as a literal.
    void add(Key keyCase, const char *text) { m_dictionary.insert(key(keyCase), QString::fromUtf8(text)); }

    /// An optional plain value; the nil marker when it holds none.
    template <PropertyValue T>
    void add(Key keyCase, const std::optional<T> &value) {
        m_dictionary.insert(key(keyCase), value ? propertyValue(*value) : nilPlaceholder());
    }

    /// An enumeration or option set as its raw value, never the case.
    template <RawRepresentable T>
        requires PropertyValue<RawValueType<T>>
    void addRawValue(Key keyCase, const T &value) {
        m_dictionary.insert(key(keyCase), propertyValue(rawValue(value)));
    }
    template <RawRepresentable T>
        requires PropertyValue<RawValueType<T>>
    void addRawValue(Key keyCase, const std::optional<T> &value) {
        m_dictionary.insert(key(keyCase), value ? propertyValue(rawValue(*value)) : nilPlaceholder());
    }

    /// A nested record as its own property dictionary.
    template <PropertyDictionaryTransformable T>
    void addRecord(Key keyCase, const T &record) {
        m_dictionary.insert(key(keyCase), QVariant(QVariantMap(record.propertyDictionary())));
    }
    template <PropertyDictionaryTransformable T>
    void addRecord(Key keyCase, const std::optional<T> &record) {
        if (record)
            addRecord(keyCase, *record);
        else
            m_dictionary.insert(key(keyCase), nilPlaceholder());
    }

    /// A list of records, each as its own property dictionary, in list order.
    template <std::ranges::input_range Records>
        requires PropertyDictionaryTransformable<std::ranges::range_value_t<Records>>
    void addRecords(Key keyCase, const Records &records) {
        QVariantList list;
        if constexpr (std::ranges::sized_range<Records>)
            list.reserve(qsizetype(std::ranges::size(records)));
        for (const auto &record : records)
            list.append(QVariant(QVariantMap(record.propertyDictionary())));
        m_dictionary.insert(key(keyCase), list);
    }

    /// A web address as its encoded text.
    void addURL(Key keyCase, const QUrl &url) {
        m_dictionary.insert(key(keyCase), url.toString(QUrl::FullyEncoded));
    }
    void addURL(Key keyCase, const std::optional<QUrl> &url) {
        if (url)
            addURL(keyCase, *url);
        else
            m_dictionary.insert(key(keyCase), nilPlaceholder());
    }

    /// A value in its text form (`stringValue()`).
    template <StringRepresentable T>
    void addStringValue(Key keyCase, const T &value) {
        m_dictionary.insert(key(keyCase), QString(value.stringValue()));
    }
    template <StringRepresentable T>
    void addStringValue(Key keyCase, const std::optional<T> &value) {
        if (value)
            addStringValue(keyCase, *value);
        else
            m_dictionary.insert(key(keyCase), nilPlaceholder());
    }

    [[nodiscard]] const QVariantMap &dictionary() const & { return m_dictionary; }
    [[nodiscard]] QVariantMap dictionary() && { return std::move(m_dictionary); }

private:
    QVariantMap m_dictionary;
};

} // namespace orvex
