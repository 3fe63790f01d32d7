/*
 * Checks that blob identifiers in imported notes are plain file names, stopping at the first that
 * is not.
 */
#include "ImportExport/ImportedBlobIdentifiers.h"

#include "Models/Attachment.h"
#include "Models/Paragraph.h"
#include "Models/Section.h"

namespace ondrix {

// Refusing a leading dot rules out "." and ".." as well as hidden names; "../a" fails on it, "a/b"
// on the slash.
bool isSafeBlobIdentifier(const QString &identifier) {
    return !identifier.isEmpty() && !identifier.startsWith(QLatin1Char('.')) && !identifier.contains(QLatin1Char('/')) &&
           !identifier.contains(QLatin1Char('\\')) && !identifier.contains(QChar(0));
}

std::optional<QString> firstUnsafeBlobIdentifier(const QList<Section> &sections) {
    for (const Section &section : sections)
        for (const Paragraph &paragraph : section.paragraphs())
            for (const Attachment &attachment : paragraph.attachments())
                if (!isSafeBlobIdentifier(attachment.blobIdentifier()))
                    return attachment.blobIdentifier();
    return std::nullopt;
}

} // namespace ondrix
