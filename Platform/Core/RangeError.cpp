/*
 * Rejects ranges and indexes that fall outside a text, with one error code for ranges and another
 * for single indexes. The checks only compare and throw, so callers run them before using the
 * text.
 */
#include "Platform/Core/RangeError.h"

namespace platform {

namespace {
const QString rangeErrorDomain = QStringLiteral("platform.RangeError");

QString rangeText(Range range) {
    if (range.isNotFound())
        return QStringLiteral("{NotFound, %1}").arg(range.length);
    return QStringLiteral("{%1, %2}").arg(range.location).arg(range.length);
}
} // namespace

RangeError::RangeError(const QString &operation, Range range, qsizetype length)
    : Error(rangeErrorDomain, 1, QStringLiteral("%1: range %2 out of bounds; length %3").arg(operation, rangeText(range)).arg(length)),
      m_range(range), m_length(length) {}

RangeError::RangeError(const QString &operation, qsizetype location, qsizetype length)
    : Error(rangeErrorDomain, 2, QStringLiteral("%1: index %2 out of bounds; length %3").arg(operation).arg(location).arg(length)),
      m_range(location, 0), m_length(length) {}

RangeError::~RangeError() = default;

void RangeError::check(const char *operation, Range range, qsizetype length) {
    // The length is compared with what remains after the location, since adding the two could
    // overflow. In a text of 5, {5, 0} passes and {4, 2} fails.
    if (range.location < 0 || range.length < 0 || range.location > length || range.length > length - range.location)
        throw RangeError(QString::fromLatin1(operation), range, length);
}

void RangeError::checkIndex(const char *operation, qsizetype location, qsizetype length) {
    // Unlike a range's location, an index equal to the length fails.
    if (location < 0 || location >= length)
        throw RangeError(QString::fromLatin1(operation), location, length);
}

} // namespace platform
