#pragma once
#include "OrvexFoundationExport.h"
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <optional>
#include <type_traits>
#include <utility>
#include "OrvexFoundation/Core/Keyed.h"
#include "OrvexFoundation/Core/RawRepresentable.h"
#include "OrvexFoundation/Core/StringRepresentable.h"
#include "OrvexFoundation/PropertyDictionary/PropertyDictionaryTransformable.h"
#include "OrvexFoundation/PropertyDictionary/PropertyValue.h"

namespace orvex {

/// Reads a record's fields back from a property dictionary: one read per
/// key, handed the field itself. The rules every read follows:
/// - a present entry of the field's kind replaces the value (numbers are read
///   leniently across integer and floating kinds, PropertyValue.h);
/// - a missing key, or an entry of another kind, leaves the value as it was;
/// - the nil marker clears an optional and leaves a plain field as it was;
/// - a raw value that names no case leaves the value as it was;
/// - records are made with the type's own `withPropertyDictionary`; a list of
///   records skips elements that are not dictionaries.
///
///     void Category::setPropertyValues(const QVariantMap &dictionary) {
///         orvex::DictionaryExtractor<CategoryProperty> extractor(dictionary);
///         QString identifier = this->identifier();
///         extractor.read(CategoryProperty::identifier, identifier);
///         setIdentifier(identifier);
///         …
///     }
template <Keyed Key>
class ORVEX_FOUNDATION_EXPORT DictionaryExtractor {
public:
    explicit DictionaryExtractor(QVariantMap dictionary) : m_dictionary(std::move(dictionary)) {}

    [[nodiscard]] const QVariantMap &dictionary() const { return m_dictionary; }

    /// Whether the dictionary has an entry under the key (the nil marker counts).
    [[nodiscard]] bool contains(Key keyCase) const { return m_dictionary.contains(key(keyCase)); }

    /// The entry under the key as it is, for reads that decide by the kind
    /// they find; invalid when the key is missing or holds the nil marker.
    [[nodiscard]] QVariant value(Key keyCase) const {
        const QVariant entry = m_dictionary.value(key(keyCase));
        return valueRepresentsNil(entry) ? QVariant() : entry;
    }

    template <PropertyValue T>
    void read(Key keyCase, T &value) const {
        const auto entry = m_dictionary.constFind(key(keyCase));
        if (entry != m_dictionary.cend())
            readPropertyValue(*entry, value);
    }

    template <PropertyValue T>
    void read(Key keyCase, std::optional<T> &value) const {
        readOptionalWith(keyCase, value, plainValueFor<T>);
    }

    template <RawRepresentable T>
        requires PropertyValue<RawValueType<T>>
    void readRawValue(Key keyCase, T &value) const {
        readWith(keyCase, value, caseFor<T>);
    }

    template <RawRepresentable T>
        requires PropertyValue<RawValueType<T>>
    void readRawValue(Key keyCase, std::optional<T> &value) const {
        readOptionalWith(keyCase, value, caseFor<T>);
    }

    template <PropertyDictionaryTransformable T>
    void readRecord(Key keyCase, T &record) const {
        readWith(keyCase, record, recordFor<T>);
    }

    template <PropertyDictionaryTransformable T>
    void readRecord(Key keyCase, std::optional<T> &record) const {
        readOptionalWith(keyCase, record, recordFor<T>);
    }

    /// A list of records (QList<T>, std::vector<T>, …), rebuilt in list order.
    template <typename Records>
        requires PropertyDictionaryTransformable<typename Records::value_type>
    void readRecords(Key keyCase, Records &records) const {
        const auto entry = m_dictionary.constFind(key(keyCase));
        if (entry == m_dictionary.cend())
            return;
        QVariantList list;
        if (!readPropertyValue(*entry, list))
            return;
        Records read;
        read.reserve(decltype(read.size())(list.size()));
        for (const QVariant &element : std::as_const(list)) {
            if (auto record = recordFor<typename Records::value_type>(element))
                read.push_back(std::move(*record));
        }
        records = std::move(read);
    }

    /// A web address from its text (or a URL value); a text that is not a
    /// valid URL leaves the value.
    void readURL(Key keyCase, QUrl &url) const { readWith(keyCase, url, urlFor); }
    void readURL(Key keyCase, std::optional<QUrl> &url) const { readOptionalWith(keyCase, url, urlFor); }

    /// A value from its text form (`T::withStringValue`); a text the type
    /// cannot read leaves the value.
    template <StringRepresentable T>
    void readStringValue(Key keyCase, T &value) const {
        readWith(keyCase, value, stringRepresentableFor<T>);
    }
    template <StringRepresentable T>
    void readStringValue(Key keyCase, std::optional<T> &value) const {
        readOptionalWith(keyCase, value, stringRepresentableFor<T>);
    }

private:
    /// Every typed read: a missing key or an entry `convert` cannot read
    /// leaves the value; otherwise the converted entry replaces it.
    template <typename T, typename Convert>
    void readWith(Key keyCase, T &value, Convert convert) const {
        const auto entry = m_dictionary.constFind(key(keyCase));
        if (entry == m_dictionary.cend())
            return;
        if (std::optional<T> found = convert(*entry))
            value = std::move(*found);
    }
    /// The same for an optional field, where the nil marker clears it.
    template <typename T, typename Convert>
    void readOptionalWith(Key keyCase, std::optional<T> &value, Convert convert) const {
        const auto entry = m_dictionary.constFind(key(keyCase));
        if (entry == m_dictionary.cend())
            return;
        if (valueRepresentsNil(*entry)) {
            value.reset();
            return;
        }
        if (std::optional<T> found = convert(*entry))
            value = std::move(found);
    }

    template <typename T>
    static std::optional<T> plainValueFor(const QVariant &entry) {
        T working{};
        if (!readPropertyValue(entry, working))
            return std::nullopt;
        return std::optional<T>(std::move(working));
    }

    template <typename T>
    static std::optional<T> recordFor(const QVariant &entry) {
        QVariantMap nested;
        if (!readPropertyValue(entry, nested))
            return std::nullopt;
        return std::optional<T>(detail::recordWithPropertyDictionary<T>(nested));
    }

    template <typename T>
    static std::optional<T> caseFor(const QVariant &entry) {
        RawValueType<T> raw{};
        if (!readPropertyValue(entry, raw))
            return std::nullopt;
        return fromRawValue(std::type_identity<T>{}, raw);
    }

    template <typename T>
    static std::optional<T> stringRepresentableFor(const QVariant &entry) {
        QString text;
        if (!readPropertyValue(entry, text))
            return std::nullopt;
        return std::optional<T>(T::withStringValue(text));
    }

    static std::optional<QUrl> urlFor(const QVariant &entry) {
        if (entry.typeId() == QMetaType::QUrl)
            return entry.toUrl();
        QString text;
        if (!readPropertyValue(entry, text))
            return std::nullopt;
        QUrl url(text);
        if (!url.isValid() || url.isEmpty())
            return std::nullopt;
        return url;
    }

    QVariantMap m_dictionary;
};

} // namespace orvex
