#pragma once
#include "OndrixExchangeExport.h"
#include <memory>
#include "ImportExport/Exporter.h"
#include "ImportExport/RichText/AdvertisementPresenter.h"
#include "ImportExport/RichText/RichTextAttachmentPresentation.h"

namespace ondrix {

class RichTextSectionConverter;
class ScreenSectionStyleSheet;

/// Writes one note, several notes or one project as one RTF file, or as an
/// RTFD package when attachments are embedded or shown, to the file it is
/// handed. Made directly by its caller with the style sheet to draw with;
/// the converter is made on first use and takes the exporter's options at
/// every export.
class ONDRIX_EXCHANGE_EXPORT RichTextExporter : public Exporter, public AdvertisementPresenter {
public:
    explicit RichTextExporter(std::shared_ptr<ScreenSectionStyleSheet> styleSheet);
    ~RichTextExporter() override;

    [[nodiscard]] const std::shared_ptr<ScreenSectionStyleSheet> &styleSheet() const { return m_styleSheet; }
    [[nodiscard]] RichTextAttachmentPresentation attachmentPresentation() const { return m_attachmentPresentation; }
    void setAttachmentPresentation(RichTextAttachmentPresentation presentation) { m_attachmentPresentation = presentation; }
    [[nodiscard]] bool includeAdvertisement() const override { return m_includeAdvertisement; }
    void setIncludeAdvertisement(bool include) override { m_includeAdvertisement = include; }

    [[nodiscard]] QList<ExportDestination::Category> destinationCategories(ExportSource::Category supportedFor) const override;
    /// "rtfd" when attachments are embedded or shown, else "rtf".
    [[nodiscard]] std::optional<PathExtension> pathExtension(ExportSource::Category whenExportingFrom,
                                                             ExportDestination::Category to) const override;
    using Exporter::pathExtensions;

    /// Reports 0, 0.5 and 1. The file or package is replaced atomically: a
    /// failed conversion or write leaves what was there.
    QList<ExportProduct> exportSource(const ExportSource &source, const ExportDestination &destination,
                                      const std::optional<QVariantMap> &options = std::nullopt,
                                      const ExportContext *context = nullptr) override;

protected:
    /// Made on first use, then kept.
    [[nodiscard]] virtual RichTextSectionConverter &converter();

    std::unique_ptr<RichTextSectionConverter> m_converter;

private:
    std::shared_ptr<ScreenSectionStyleSheet> m_styleSheet;
    RichTextAttachmentPresentation m_attachmentPresentation = RichTextAttachmentPresentation::excluded;
    bool m_includeAdvertisement = false;
};

} // namespace ondrix
