#pragma once
#include "OndrixExchangeExport.h"
#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>
#include "Models/Attachment.h"
#include "Platform/Images/Image.h"
#include "Platform/Values/AttributedString.h"


namespace ondrix {

class Section;
class SectionStyleSheet;
class Store;

/// What turning decoded items into note text needs of the text layer: the
/// style sheet's way of marking a link, and the editor's insertion of an
/// image or a file as one attachment character whose file becomes a blob of
/// the destination store. Without a store both insertions give the empty
/// string and write nothing.
class ONDRIX_EXCHANGE_EXPORT DecodedItemTextServices {
public:
    virtual ~DecodedItemTextServices();

    /// Marks the range as a link to the URL text.
    virtual void addLink(platform::MutableAttributedString &text, platform::Range range,
                         const QString &urlString) const = 0;

    /// The note's paragraphs as the editor shows them: each with its own
    /// style (headings, lists, quotes), emphasis and links.
    [[nodiscard]] virtual platform::AttributedString viewText(const Section &section) const = 0;

    /// The image, written as JPEG (quality 0.9) under its name ("Image" when
    /// it has none; ".jpeg" added when the name has no extension).
    [[nodiscard]] virtual platform::AttributedString attachmentString(const platform::Image &image,
                                                                      const std::optional<QString> &name,
                                                                      Attachment::DisplayStyle displayStyle,
                                                                      Attachment::DisplaySize displaySize, Store *store,
                                                                      const platform::Attributes &existingAttributes) const = 0;

    /// The bytes, written under the name and the type's preferred extension.
    [[nodiscard]] virtual platform::AttributedString attachmentString(const QByteArray &fileData, const QString &utiString,
                                                                      const QString &filenameWithoutExtension,
                                                                      Attachment::DisplayStyle displayStyle,
                                                                      Attachment::DisplaySize displaySize, Store *store,
                                                                      const platform::Attributes &existingAttributes) const = 0;

    /// The file at `path`, copied once (in pieces) into the store, shown
    /// under `name` with the file's own extension.
    [[nodiscard]] virtual platform::AttributedString fileAttachmentString(const QString &path, const QString &name,
                                                                          Attachment::DisplayStyle displayStyle,
                                                                          Attachment::DisplaySize displaySize, Store *store,
                                                                          const platform::Attributes &existingAttributes) const = 0;

protected:
    DecodedItemTextServices() = default;
};

/// The text services built on the records and a style sheet: links are
/// marked by the style sheet (`SectionStyleSheet::addLink`; a generic sheet
/// when none is given), and an insertion writes its file in a private temporary folder (only a safe
/// last path component of the given name is used), imports it into the store
/// as "<new blob identifier>.<extension>" and gives U+FFFC carrying the
/// existing attributes and the attachment's inline metadata. Failures are
/// logged ("Failed to import image", "Failed to paste data", "Could not
/// import file blob") and give the empty string.
///
/// The insertions are those of note text (AttachmentInsertion.h).
class ONDRIX_EXCHANGE_EXPORT RecordDecodedItemTextServices final : public DecodedItemTextServices {
public:
    explicit RecordDecodedItemTextServices(std::shared_ptr<SectionStyleSheet> styleSheet = nullptr);

    void addLink(platform::MutableAttributedString &text, platform::Range range, const QString &urlString) const override;
    [[nodiscard]] platform::AttributedString viewText(const Section &section) const override;
    [[nodiscard]] platform::AttributedString attachmentString(const platform::Image &image, const std::optional<QString> &name,
                                                              Attachment::DisplayStyle displayStyle,
                                                              Attachment::DisplaySize displaySize, Store *store,
                                                              const platform::Attributes &existingAttributes) const override;
    [[nodiscard]] platform::AttributedString attachmentString(const QByteArray &fileData, const QString &utiString,
                                                              const QString &filenameWithoutExtension,
                                                              Attachment::DisplayStyle displayStyle,
                                                              Attachment::DisplaySize displaySize, Store *store,
                                                              const platform::Attributes &existingAttributes) const override;
    [[nodiscard]] platform::AttributedString fileAttachmentString(const QString &path, const QString &name,
                                                                  Attachment::DisplayStyle displayStyle,
                                                                  Attachment::DisplaySize displaySize, Store *store,
                                                                  const platform::Attributes &existingAttributes) const override;

private:
    std::shared_ptr<SectionStyleSheet> m_styleSheet;
};

} // namespace ondrix
