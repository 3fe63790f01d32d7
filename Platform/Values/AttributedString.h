#pragma once
#include "OndrixPlatformExport.h"
#include <QFlags>
#include <QHashFunctions>
#include <QMetaType>
#include <QSharedDataPointer>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <functional>
#include <optional>
#include <vector>
#include "Platform/Core/Range.h"

namespace platform {

/// One character's attributes: attribute name -> value. Values compare with
/// `valuesEqual` (identity objects by identity). An attribute dictionary never
/// holds an invalid (absent) QVariant: setters leave such entries out.
using Attributes = QVariantMap;

/// A maximal stretch of text with one attribute dictionary.
struct ONDRIX_PLATFORM_EXPORT AttributeRun {
    Range range;
    Attributes attributes;
};

enum class AttributedStringEnumerationOption : uint {
    reverse = 1u << 1,
    /// Lets `enumerateAttribute` hand out each stored run separately instead of
    /// joining neighbouring runs whose value for the key is equal.
    longestEffectiveRangeNotRequired = 1u << 20,
};
Q_DECLARE_FLAGS(AttributedStringEnumerationOptions, AttributedStringEnumerationOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(AttributedStringEnumerationOptions)

class AttributedStringData;

/// UTF-16 text with runs of attribute dictionaries, as the original platform's
/// immutable attributed string. A value: copies share storage until one of
/// them (a MutableAttributedString) is written, so a string handed to a
/// holder never changes under it.
///
/// Adjacent runs with equal attributes are always joined, so the runs are
/// maximal and two strings are equal exactly when their texts are equal and
/// their runs match pairwise. All locations and lengths are UTF-16 units; a
/// location or range outside the text throws `RangeError`.
class ONDRIX_PLATFORM_EXPORT AttributedString {
public:
    using EnumerationOption = AttributedStringEnumerationOption;
    using EnumerationOptions = AttributedStringEnumerationOptions;
    /// May change the text and attributes of the run it visits (never the
    /// text outside it); the walk then goes on after that run as it now is.
    using AttributesBlock = std::function<void(const Attributes &attributes, Range range, bool &stop)>;
    using AttributeBlock = std::function<void(const QVariant &value, Range range, bool &stop)>;

    AttributedString();
    explicit AttributedString(const QString &string, const Attributes &attributes = {});
    AttributedString(const AttributedString &);
    AttributedString(AttributedString &&) noexcept;
    AttributedString &operator=(const AttributedString &);
    AttributedString &operator=(AttributedString &&) noexcept;
    ~AttributedString();

    /// Builds a string from its text and its runs, given as consecutive lengths
    /// with their attributes (zero lengths are skipped, equal neighbours joined).
    /// Throws RangeError when the lengths do not add up to the text's length.
    static AttributedString withRuns(const QString &string, const std::vector<std::pair<qsizetype, Attributes>> &runs);

    [[nodiscard]] QString string() const;
    [[nodiscard]] qsizetype length() const;
    [[nodiscard]] bool isEmpty() const { return length() == 0; }
    [[nodiscard]] Range wholeRange() const { return Range(0, length()); }

    /// The attributes of the character at `location` and, through
    /// `effectiveRange`, the whole run that carries them.
    [[nodiscard]] Attributes attributes(qsizetype location, Range *effectiveRange = nullptr) const;
    /// The same, with the run clipped to `inRange` (which must hold `location`).
    [[nodiscard]] Attributes attributes(qsizetype location, Range *longestEffectiveRange, Range inRange) const;
    /// The value of one attribute at `location` (invalid when absent) and the
    /// run over which the attribute dictionary stays the same.
    [[nodiscard]] QVariant attribute(const QString &key, qsizetype location, Range *effectiveRange = nullptr) const;
    /// The value and the longest range inside `inRange` over which the
    /// value stays equal, across runs.
    [[nodiscard]] QVariant attribute(const QString &key, qsizetype location, Range *longestEffectiveRange, Range inRange) const;

    /// Calls `block` with each run's attributes inside `range`, in text order
    /// (backwards with `reverse`), until the block sets `stop`.
    void enumerateAttributes(Range range, EnumerationOptions options, const AttributesBlock &block) const;
    /// Calls `block` with the value of `key` (invalid where absent) for each
    /// stretch of equal values inside `range`.
    void enumerateAttribute(const QString &key, Range range, EnumerationOptions options, const AttributeBlock &block) const;

    [[nodiscard]] AttributedString attributedSubstring(Range range) const;
    /// The runs inside `range`, clipped to it, in text order.
    [[nodiscard]] std::vector<AttributeRun> runs(Range range) const;
    [[nodiscard]] std::vector<AttributeRun> runs() const { return runs(wholeRange()); }
    [[nodiscard]] qsizetype runCount() const;

    /// Readable text in the original platform's layout: each run's text
    /// followed by its attributes in braces.
    [[nodiscard]] QString description() const;

    /// The JSON-ready form: only JSON types (string, number, Boolean, null,
    /// list, map), as {"string": text, "runs": [{"length": n, "attributes": {...}}]},
    /// with attribute values in the tagged form of `platform::jsonValue`.
    /// Identity objects are left out.
    [[nodiscard]] QVariantMap jsonValue() const;
    /// Reads the JSON-ready form back; nullopt for anything malformed.
    static std::optional<AttributedString> fromJsonValue(const QVariantMap &jsonValue);

    /// How far two texts agree from their start and from their end,
    /// characters and attributes compared; the two stretches never overlap
    /// in the shorter text. Equal texts agree over their whole length from
    /// the start and over nothing from the end.
    struct CommonEnds {
        qsizetype prefix = 0;
        qsizetype suffix = 0;
    };
    [[nodiscard]] static CommonEnds commonEnds(const AttributedString &a, const AttributedString &b);

    friend ONDRIX_PLATFORM_EXPORT bool operator==(const AttributedString &a, const AttributedString &b);
    /// Consistent with ==; a hidden friend, so it hides no other qHash.
    friend size_t qHash(const AttributedString &string, size_t seed = 0) noexcept {
        return ::qHash(string.string(), seed);
    }

protected:
    friend class MutableAttributedString;
    explicit AttributedString(QSharedDataPointer<AttributedStringData> data);
    QSharedDataPointer<AttributedStringData> d;
};

/// An attributed string that can be changed in place. Assigning or passing
/// it where an AttributedString is kept copies it (sharing storage until the
/// next change), so later changes never reach the holder.
class ONDRIX_PLATFORM_EXPORT MutableAttributedString : public AttributedString {
public:
    MutableAttributedString() = default;
    explicit MutableAttributedString(const QString &string, const Attributes &attributes = {})
        : AttributedString(string, attributes) {}
    explicit MutableAttributedString(const AttributedString &string) : AttributedString(string) {}

    /// Replaces the attributes over `range`.
    void setAttributes(const Attributes &attributes, Range range);
    /// Sets one attribute over `range`, keeping the others; an invalid value removes it.
    /// Where the key already holds an equal value (by `valuesEqual`) it stays.
    void addAttribute(const QString &key, const QVariant &value, Range range);
    /// Sets several attributes over `range`; entries with invalid values are ignored.
    void addAttributes(const Attributes &attributes, Range range);
    void removeAttribute(const QString &key, Range range);

    /// Replaces the characters in `range` with plain text, which takes the
    /// attributes of the first replaced character; when nothing is replaced,
    /// of the character before `range`, or at location 0 of the character
    /// after it; in an empty string it has no attributes.
    void replaceCharacters(Range range, const QString &string);
    /// Replaces the characters in `range` with attributed text, which keeps its own attributes.
    void replaceCharacters(Range range, const AttributedString &string);
    void insert(const AttributedString &string, qsizetype location);
    void append(const AttributedString &string);
    void deleteCharacters(Range range);
    void setAttributedString(const AttributedString &string);
};

/// The attributed string a value holds (stored as AttributedString or as
/// MutableAttributedString), or nullopt.
[[nodiscard]] ONDRIX_PLATFORM_EXPORT std::optional<AttributedString> attributedStringValue(const QVariant &value);

} // namespace platform

Q_DECLARE_METATYPE(platform::AttributedString)
