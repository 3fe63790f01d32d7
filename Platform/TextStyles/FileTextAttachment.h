#pragma once
#include "OndrixPlatformExport.h"
#include <QString>
#include "Platform/TextStyles/TextAttachment.h"

namespace platform {

/// An attachment that carries a file, as rich-text packages hold them: its
/// contents and the name it would like inside the package.
class ONDRIX_PLATFORM_EXPORT FileTextAttachment : public TextAttachment {
public:
    FileTextAttachment(const QByteArray &contents, const QString &preferredFilename);
    ~FileTextAttachment() override;

    [[nodiscard]] QString preferredFilename() const { return m_preferredFilename; }

    [[nodiscard]] QString description() const override;

private:
    QString m_preferredFilename;
};

} // namespace platform
