#pragma once
#include "OndrixPlatformExport.h"
#include <QByteArray>
#include <QString>
#include <memory>
#include "Platform/Values/Value.h"

namespace platform {

class AttributedString;

/// What an attachment character (U+FFFC) of attributed text stands for. It
/// rides on that character under `TextAttributeName::attachment` as an
/// identity value: two attachment attributes are equal only when they hold
/// the same object, so neighbouring attachment characters never merge into
/// one run. Subclasses carry what their drawing needs.
class ONDRIX_PLATFORM_EXPORT TextAttachment : public IdentityObject {
public:
    TextAttachment() = default;
    ~TextAttachment() override;

    [[nodiscard]] QByteArray contents() const { return m_contents; }
    void setContents(const QByteArray &contents) { m_contents = contents; }
    [[nodiscard]] QString fileType() const { return m_fileType; }
    void setFileType(const QString &fileType) { m_fileType = fileType; }

    [[nodiscard]] QString description() const override;

private:
    QByteArray m_contents;
    QString m_fileType;
};

/// One attachment character carrying the attachment.
[[nodiscard]] ONDRIX_PLATFORM_EXPORT AttributedString attributedStringWithAttachment(std::shared_ptr<TextAttachment> attachment);
/// The attachment an attribute value holds, or null.
[[nodiscard]] ONDRIX_PLATFORM_EXPORT std::shared_ptr<TextAttachment> textAttachment(const QVariant &value);

} // namespace platform
