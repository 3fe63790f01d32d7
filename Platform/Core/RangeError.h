#pragma once
#include "OndrixPlatformExport.h"
#include "Platform/Core/Error.h"
#include "Platform/Core/Range.h"

namespace platform {

/// A location or range outside the text it is used on. Text operations are
/// called only by our own code, so this is a programming error: the
/// operation throws it before touching anything instead of reading past the
/// end, as the original platform raises its range exception.
class ONDRIX_PLATFORM_EXPORT RangeError : public Error {
public:
    /// `operation` names the call ("attributes(at:)"), `length` the text's length.
    RangeError(const QString &operation, Range range, qsizetype length);
    RangeError(const QString &operation, qsizetype location, qsizetype length);
    ~RangeError() override;

    [[nodiscard]] Range range() const { return m_range; }
    [[nodiscard]] qsizetype textLength() const { return m_length; }

    /// Throws unless `range` lies inside a text of `length` units.
    static void check(const char *operation, Range range, qsizetype length);
    /// Throws unless 0 <= `location` < `length` (a character exists there).
    static void checkIndex(const char *operation, qsizetype location, qsizetype length);

private:
    Range m_range;
    qsizetype m_length = 0;
};

} // namespace platform
