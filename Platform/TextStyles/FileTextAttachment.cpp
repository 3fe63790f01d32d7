/*
 * Builds a file attachment by passing the bytes to the inherited setContents and keeping just the
 * name here, so description() reads the size through contents().
 */
#include "Platform/TextStyles/FileTextAttachment.h"

namespace platform {

FileTextAttachment::FileTextAttachment(const QByteArray &contents, const QString &preferredFilename)
    : m_preferredFilename(preferredFilename) {
    setContents(contents);
}

FileTextAttachment::~FileTextAttachment() = default;

QString FileTextAttachment::description() const {
    return QStringLiteral("FileTextAttachment(%1, %2 bytes)").arg(m_preferredFilename).arg(contents().size());
}

} // namespace platform
