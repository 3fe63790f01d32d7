#pragma once
#include "OrvexFoundationExport.h"
#include <QList>
#include <QSet>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <functional>
#include <optional>
#include "OrvexFoundation/Core/AttributeCorrespondence.h"
#include "OrvexFoundation/Core/StringAttribute.h"
#include "OrvexFoundation/Core/StringAttributeRepresentable.h"
#include "OrvexFoundation/Text/SearchDirection.h"
#include "Platform/Values/AttributedString.h"

namespace orvex {

// Operations on attributed text that the editor, the transformers and the
// converters share. Ranges are UTF-16 ranges of the text; where a range is
// optional, none means the whole text. A range outside the text throws
// platform::RangeError, as the platform's own operations do.

// ---------------------------------------------------------------------------
// Setting and removing attributes

/// Sets one attribute over the whole text.
ORVEX_FOUNDATION_EXPORT void addAttribute(platform::MutableAttributedString &string, const QString &key, const QVariant &value);
/// Removes one attribute from the whole text.
ORVEX_FOUNDATION_EXPORT void removeAttribute(platform::MutableAttributedString &string, const QString &key);
/// Removes every listed attribute over the range.
ORVEX_FOUNDATION_EXPORT void removeAttributes(platform::MutableAttributedString &string, const QList<QString> &keys, platform::Range range);

/// Sets one attribute over the range, replacing whatever the key held there
/// and keeping the other keys.
ORVEX_FOUNDATION_EXPORT void add(platform::MutableAttributedString &string, const StringAttribute &attribute,
         std::optional<platform::Range> to = std::nullopt);

/// Sets the attribute form of a value (inline metadata, a paragraph or
/// inline style) over the range.
template <StringAttributeRepresentable T>
void add(platform::MutableAttributedString &string, const T &value, std::optional<platform::Range> to = std::nullopt) {
    add(string, StringAttribute(value.stringAttributeValue()), to);
}

/// Removes the attribute's key over the range, whatever value it holds.
ORVEX_FOUNDATION_EXPORT void remove(platform::MutableAttributedString &string, const StringAttribute &attribute,
            std::optional<platform::Range> from = std::nullopt);

/// Removes the attribute a key case names over the range.
template <AttributeCorrespondence E>
void remove(platform::MutableAttributedString &string, E key, std::optional<platform::Range> from = std::nullopt) {
    removeAttributes(string, QList<QString>{attributedStringKey(key)}, from.value_or(string.wholeRange()));
}

// ---------------------------------------------------------------------------
// Finding and visiting attribute runs

/// Gets a run's value and range; may set `stop`. Where the enumerated string
/// is a MutableAttributedString, the block may change its run (even its
/// characters, as the platform's enumeration allows) and the walk goes on
/// after the run as it now is.
using AttributeRunBlock = std::function<void(const QVariant &value, platform::Range range, bool &stop)>;

/// Calls the block for every run inside the range that carries the key (runs
/// of equal values, unless the options ask for stored runs), with the run's
/// value and range: in text order, or from the end with the reverse option.
ORVEX_FOUNDATION_EXPORT void enumerate(const platform::AttributedString &string, const QString &whereAttachedAttribute,
               std::optional<platform::Range> range, platform::AttributedString::EnumerationOptions options,
               const AttributeRunBlock &usingBlock);

/// Calls the block for every stretch of equal values of the key over the
/// whole text, where the key is absent too (with an invalid value).
ORVEX_FOUNDATION_EXPORT void enumerateAttribute(const platform::AttributedString &string, const QString &key,
                        platform::AttributedString::EnumerationOptions options, const AttributeRunBlock &usingBlock);

/// A run that carries an attribute: where it lies and the value it holds.
struct ORVEX_FOUNDATION_EXPORT AttributeMatch {
    platform::Range range;
    QVariant value;
};

/// The first run inside the range that carries `attribute` and none of the
/// ignored keys, with its value; the run goes as far as the value stays
/// equal and no ignored key appears. None when there is no such run.
[[nodiscard]] ORVEX_FOUNDATION_EXPORT std::optional<AttributeMatch> firstMatch(const platform::AttributedString &string, const QString &attribute,
                                                       std::optional<platform::Range> in = std::nullopt,
                                                       const QList<QString> &ignoringRangesWithAttributeKeys = {});

/// Every key that some character inside the range carries.
[[nodiscard]] ORVEX_FOUNDATION_EXPORT QSet<QString> attributedStringKeys(const platform::AttributedString &string,
                                                 platform::Range occuringAnywhereIn);

/// The text's maximal runs in order, each as {"string": its characters,
/// "attributes": its attribute dictionary}. Compare run values with
/// platform::dictionariesEqual (QVariant's own == converts between kinds).
[[nodiscard]] ORVEX_FOUNDATION_EXPORT QList<QVariantMap> attributedRuns(const platform::AttributedString &string);

/// The whole stretch of equal values of `key` that ends exactly where the
/// range starts (the character before it carries the key, the one at its
/// start does not hold the same value); none otherwise.
[[nodiscard]] ORVEX_FOUNDATION_EXPORT std::optional<platform::Range> rangeOfAttribute(const platform::AttributedString &string,
                                                              const QString &key,
                                                              platform::Range directlyPreceedingRange);

/// The value of `key` on the character directly before the range; invalid
/// when the range starts the text or that character lacks the key.
[[nodiscard]] ORVEX_FOUNDATION_EXPORT QVariant attribute(const platform::AttributedString &string, const QString &key,
                                 platform::Range directlyPreceedingRange);

/// True when the character at the location does not carry the key, or the
/// location holds no character (before the start or at or past the end).
[[nodiscard]] ORVEX_FOUNDATION_EXPORT bool attributeIsAbsent(const platform::AttributedString &string, const QString &key, qsizetype at);

/// The first location, starting at `nearLocation` and going the given way one
/// UTF-16 unit at a time, that meets the criterion. Forward, none gives the
/// text's length (or the start itself when it already lies beyond);
/// backward, a negative location (the start itself when it is negative).
/// A backward search from beyond the text starts at its last character.
[[nodiscard]] ORVEX_FOUNDATION_EXPORT qsizetype firstLocation(const platform::AttributedString &string, qsizetype nearLocation,
                                      SearchDirection searching,
                                      const std::function<bool(qsizetype location)> &meetingCriterion);

/// The attributes at the location whose keys are allowed, in the order of
/// the allowed names; none for a location outside the text.
[[nodiscard]] ORVEX_FOUNDATION_EXPORT QList<StringAttribute> stringAttributes(const platform::AttributedString &string,
                                                      const QList<QString> &allowedAttributeNames, qsizetype atLocation);

/// The values of type T that the allowed attributes at the location stand
/// for, in the order of the allowed names; attributes T does not recognise
/// are skipped.
template <StringAttributeRepresentable T>
[[nodiscard]] QList<T> stringAttributeRepresentables(const platform::AttributedString &string,
                                                     const QList<QString> &allowedAttributeNames, qsizetype atLocation) {
    QList<T> values;
    for (const StringAttribute &attribute : stringAttributes(string, allowedAttributeNames, atLocation)) {
        if (std::optional<T> value = T::withStringAttributeValue(attribute))
            values.append(std::move(*value));
    }
    return values;
}

// ---------------------------------------------------------------------------
// Markup around runs

/// Puts `withBookend` before and `differingRightBookend` (the left bookend
/// when none) after every run of equal values of the attribute. Each bookend
/// takes the attributes of the run's character next to it without the
/// attribute itself, so it never joins the run, yet later enclosures of
/// attributes it shares nest around it.
ORVEX_FOUNDATION_EXPORT void encloseRanges(platform::MutableAttributedString &string, const QString &ofAttribute, const QString &withBookend,
                   const std::optional<QString> &differingRightBookend = std::nullopt);

// ---------------------------------------------------------------------------
// Plain text for other programs

/// The text as a pasteboard's plain string: without attachment characters,
/// which mean nothing outside the text they belong to.
[[nodiscard]] ORVEX_FOUNDATION_EXPORT QString pasteboardString(const platform::AttributedString &string);

} // namespace orvex
