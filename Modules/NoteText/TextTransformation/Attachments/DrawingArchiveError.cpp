/*
 * Builds the error for a failed drawing write, with code 0 and the caller's detail in the message.
 */
#include "TextTransformation/Attachments/DrawingArchiveError.h"

namespace ondrix {

DrawingArchiveError::DrawingArchiveError(const QString &detail)
    : orvex::Error(QStringLiteral("ondrix.DrawingArchiveError"), 0,
                   QStringLiteral("The drawing could not be written: %1").arg(detail)) {}

DrawingArchiveError::~DrawingArchiveError() = default;

} // namespace ondrix
