/*
 * Looks up capture groups by number or by name. The name lookup asks ICU for the group's number
 * and passes it to the numeric overload, so both share one bounds check and one not-found answer.
 */
#include "Platform/Text/TextCheckingResult.h"

#include "Platform/Text/RegexPattern.h"

namespace platform {

TextCheckingResult::TextCheckingResult(QList<Range> ranges, std::shared_ptr<const detail::RegexPattern> pattern)
    : m_ranges(std::move(ranges)), m_pattern(std::move(pattern)) {}

Range TextCheckingResult::range(qsizetype at) const {
    if (at < 0 || at >= m_ranges.size())
        return Range::notFoundRange();
    return m_ranges.at(at);
}

Range TextCheckingResult::range(const QString &withName) const {
    // A default-built result holds no pattern, so there is no name table to search.
    if (!m_pattern || withName.isEmpty())
        return Range::notFoundRange();
    UErrorCode status = U_ZERO_ERROR;
    // Reads only the compiled pattern's name table, which is safe to share.
    const int32_t group = uregex_groupNumberFromName(m_pattern->compiled, reinterpret_cast<const UChar *>(withName.utf16()),
                                                     int32_t(withName.size()), &status);
    if (U_FAILURE(status))
        return Range::notFoundRange();
    return range(group);
}

} // namespace platform
