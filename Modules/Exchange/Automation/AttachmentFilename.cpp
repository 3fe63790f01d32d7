/*
 * Cuts a name after its last slash or backslash; with neither, both searches give -1 and the cut
 * at 0 keeps it whole.
 */
#include "Automation/AttachmentFilename.h"

namespace ondrix {

std::optional<QString> safeAttachmentFilename(const QString &filename) {
    if (filename.contains(QChar(u'\0')))
        return std::nullopt;
    const qsizetype separator = std::max(filename.lastIndexOf(u'/'), filename.lastIndexOf(u'\\'));
    const QString last = filename.mid(separator + 1);
    if (last.isEmpty() || last == QStringLiteral(".") || last == QStringLiteral(".."))
        return std::nullopt;
    return last;
}

} // namespace ondrix
