/*
 * Formats a paragraph style as one line of text, giving the number of tab stops rather than their
 * positions.
 */
#include "Platform/TextStyles/TextParagraphStyle.h"

namespace platform {

QString TextParagraphStyle::description() const {
    return QStringLiteral("TextParagraphStyle(lineSpacing %1, before %2, after %3, head %4, first %5, tabs %6)")
        .arg(lineSpacing)
        .arg(paragraphSpacingBefore)
        .arg(paragraphSpacing)
        .arg(headIndent)
        .arg(firstLineHeadIndent)
        .arg(tabStops.size());
}

} // namespace platform
