#pragma once
#include "OndrixPlatformExport.h"
#include "Platform/Core/Range.h"
#include "Platform/Text/TextCheckingResult.h"
#include <QFlags>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace platform {

namespace detail {
struct RegexPattern;
}

/// A compiled ICU regular expression, matched against a QString's own UTF-16
/// buffer (no copies); every location and range is in UTF-16 units.
///
/// Cheap to copy: copies share the compiled pattern. Each matching call works
/// on its own matcher, so one expression may be used from many threads.
/// Ranges that reach beyond the text are clipped to it.
class ONDRIX_PLATFORM_EXPORT RegularExpression {
public:
    /// The original platform's option bits, kept so stored option values keep
    /// their meaning.
    enum class Option : quint32 {
        caseInsensitive = 1u << 0,
        allowCommentsAndWhitespace = 1u << 1,
        ignoreMetacharacters = 1u << 2,
        dotMatchesLineSeparators = 1u << 3,
        anchorsMatchLines = 1u << 4,
        useUnixLineSeparators = 1u << 5,
        useUnicodeWordBoundaries = 1u << 6,
    };
    Q_DECLARE_FLAGS(Options, Option)

    enum class MatchingOption : quint32 {
        /// Only matches that start where the range (or the previous match) ends.
        anchored = 1u << 2,
        /// Lookaround and word boundaries may see the text outside the range.
        withTransparentBounds = 1u << 3,
        /// "^" and "$" do not match at the range's ends (only at the text's).
        withoutAnchoringBounds = 1u << 4,
    };
    Q_DECLARE_FLAGS(MatchingOptions, MatchingOption)

    using MatchBlock = std::function<void(const TextCheckingResult &result, bool &stop)>;

    /// Compiles the pattern; throws `RegexError` when it is not valid.
    explicit RegularExpression(const QString &pattern, Options options = {});

    [[nodiscard]] QString pattern() const;
    [[nodiscard]] Options options() const;
    [[nodiscard]] int numberOfCaptureGroups() const;

    [[nodiscard]] std::optional<TextCheckingResult> firstMatch(const QString &in, MatchingOptions options, Range range) const;
    [[nodiscard]] std::optional<TextCheckingResult> firstMatch(const QString &in) const;
    [[nodiscard]] QList<TextCheckingResult> matches(const QString &in, MatchingOptions options, Range range) const;
    [[nodiscard]] QList<TextCheckingResult> matches(const QString &in) const;
    /// Hands each match, in text order, to the block until it sets `stop`.
    void enumerateMatches(const QString &in, MatchingOptions options, Range range, const MatchBlock &block) const;
    [[nodiscard]] qsizetype numberOfMatches(const QString &in, MatchingOptions options, Range range) const;
    /// `Range::notFoundRange()` when nothing matches.
    [[nodiscard]] Range rangeOfFirstMatch(const QString &in, MatchingOptions options, Range range) const;

    /// The text with every match inside the range replaced by the template
    /// expanded for it: "$0" is the whole match, "$1"… a group (as many digits
    /// as still name a group of the pattern; a group that took no part gives
    /// nothing); a backslash makes the next character literal ("\\$", "\\\\").
    [[nodiscard]] QString stringByReplacingMatches(const QString &in, MatchingOptions options, Range range,
                                                   const QString &withTemplate) const;
    /// The same, in place; returns the number of matches replaced.
    qsizetype replaceMatches(QString &in, MatchingOptions options, Range range, const QString &withTemplate) const;
    /// The template expanded for one match of `in`.
    [[nodiscard]] QString replacementString(const TextCheckingResult &result, const QString &in,
                                            const QString &withTemplate) const;

    /// A pattern that matches the text literally, also when compiled with
    /// `allowCommentsAndWhitespace` (white space and "#" are escaped too).
    [[nodiscard]] static QString escapedPattern(const QString &text);
    /// A template that inserts the text literally.
    [[nodiscard]] static QString escapedTemplate(const QString &text);

private:
    std::shared_ptr<const detail::RegexPattern> d;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(RegularExpression::Options)
Q_DECLARE_OPERATORS_FOR_FLAGS(RegularExpression::MatchingOptions)

} // namespace platform
