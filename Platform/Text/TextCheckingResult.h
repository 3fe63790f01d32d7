#pragma once
#include "OndrixPlatformExport.h"
#include "Platform/Core/Range.h"
#include <QList>
#include <QString>
#include <memory>

namespace platform {

namespace detail {
struct RegexPattern;
}

/// One match of a regular expression: the range of the whole match and of
/// each capture group, in UTF-16 units of the searched text.
class ONDRIX_PLATFORM_EXPORT TextCheckingResult {
public:
    TextCheckingResult() = default;
    TextCheckingResult(QList<Range> ranges, std::shared_ptr<const detail::RegexPattern> pattern);

    /// The whole match.
    [[nodiscard]] Range range() const { return range(0); }
    /// Group `at` (0 is the whole match). A group that took no part in the
    /// match, or that the pattern does not have, gives `Range::notFoundRange()`.
    [[nodiscard]] Range range(qsizetype at) const;
    /// The group with a name, `(?<name>…)`; not found when there is none.
    [[nodiscard]] Range range(const QString &withName) const;
    /// The whole match plus one per capture group of the pattern.
    [[nodiscard]] qsizetype numberOfRanges() const { return m_ranges.size(); }

    friend bool operator==(const TextCheckingResult &a, const TextCheckingResult &b) { return a.m_ranges == b.m_ranges; }

private:
    QList<Range> m_ranges;
    std::shared_ptr<const detail::RegexPattern> m_pattern;
};

} // namespace platform
