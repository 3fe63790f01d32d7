#pragma once
#include "OndrixExchangeExport.h"
#include <QByteArray>
#include <QList>
#include <QString>
#include <memory>
#include <optional>
#include "ImportExport/RichText/AdvertisementPresenter.h"
#include "ImportExport/RichText/RichTextAttachmentPresentation.h"
#include "ImportExport/SectionConverters.h"

namespace platform {
class AttributedString;
class MutableAttributedString;
} // namespace platform

namespace ondrix {

class ScreenSectionStyleSheet;
class SectionTransformer;

/// The format a rich-text writer produces.
enum class RichTextDocumentType { rtf, rtfd, doc };

/// What a converter hands the rich-text writer: the format and the page
/// margins in points.
struct ONDRIX_EXCHANGE_EXPORT RichTextConversionAttributes {
    RichTextDocumentType documentType = RichTextDocumentType::rtf;
    int topMargin = 45;
    int bottomMargin = 45;
    int leftMargin = 36;
    int rightMargin = 36;
    friend bool operator==(const RichTextConversionAttributes &, const RichTextConversionAttributes &) = default;
};

/// Notes as rich text: the body as the note editor shows it with this
/// converter's style sheet, after a title line (status marker, title, the
/// date at the right tab stop), with tables and rules drawn as text, the
/// attachments treated as `attachmentPresentation` says, notes separated by
/// blank lines and an optional made-with footer. Written as RTF, an RTFD
/// package or a Word document (RTF bytes, which Word opens).
///
/// A converter serves one conversion at a time; its options may change
/// between conversions. Reposited notes are converted on the main thread
/// with their repository installed in the style sheet.
class ONDRIX_EXCHANGE_EXPORT RichTextSectionConverter : public SectionToDataConverter,
                                 public SectionsToDataConverter,
                                 public AdvertisementPresenter {
public:
    RichTextSectionConverter(std::shared_ptr<ScreenSectionStyleSheet> styleSheet,
                             RichTextAttachmentPresentation attachmentPresentation);
    ~RichTextSectionConverter() override;
    RichTextSectionConverter(const RichTextSectionConverter &) = delete;
    RichTextSectionConverter &operator=(const RichTextSectionConverter &) = delete;

    [[nodiscard]] const std::shared_ptr<ScreenSectionStyleSheet> &styleSheet() const { return m_styleSheet; }
    [[nodiscard]] virtual RichTextAttachmentPresentation attachmentPresentation() const { return m_attachmentPresentation; }
    virtual void setAttachmentPresentation(RichTextAttachmentPresentation presentation) {
        m_attachmentPresentation = presentation;
    }
    /// Made on first use from the style sheet with the default transformer
    /// chains, then kept.
    [[nodiscard]] virtual SectionTransformer &sectionTransformer();
    virtual void setSectionTransformer(std::shared_ptr<SectionTransformer> transformer);
    [[nodiscard]] virtual bool includeSectionTitleAndDate() const { return m_includeSectionTitleAndDate; }
    virtual void setIncludeSectionTitleAndDate(bool include) { m_includeSectionTitleAndDate = include; }
    [[nodiscard]] bool includeAdvertisement() const override { return m_includeAdvertisement; }
    void setIncludeAdvertisement(bool include) override { m_includeAdvertisement = include; }
    /// Where the date of the title line ends, in points.
    [[nodiscard]] virtual double preferredPageWidth() const { return m_preferredPageWidth; }
    virtual void setPreferredPageWidth(double width) { m_preferredPageWidth = width; }
    /// RTF when attachments are excluded, else RTFD; margins 45, 45, 36, 36.
    [[nodiscard]] virtual RichTextConversionAttributes documentAttributes() const;

    /// One note: title line (when asked) and body, without separator or footer.
    [[nodiscard]] virtual platform::AttributedString convert(const Section &section);
    [[nodiscard]] virtual platform::AttributedString convert(const RepositedSection &section);
    /// Each note followed by "\n\n\n", the last by "\n\n", then the footer when asked.
    [[nodiscard]] virtual platform::AttributedString convert(const QList<Section> &sections);
    [[nodiscard]] virtual platform::AttributedString convert(const QList<RepositedSection> &sections);

    virtual void applyAttachmentPresentation(platform::MutableAttributedString &to);
    /// Rules and tables as text, visited from the last to the first.
    virtual void convertWidgets(platform::MutableAttributedString &in);
    /// A picture file as JPEG fitting 800 × 800 pixels, with the extension
    /// "jpeg"; none for a file that is no picture.
    [[nodiscard]] virtual std::optional<std::pair<QByteArray, QString>> exportedImageData(const QString &forFileAt);

    // The byte forms: the one-note forms go through the list forms, so notes
    // end with their separator and the footer follows when asked. RTFD data
    // is the package's text document (its files need the package).
    QByteArray data(const Section &section) override;
    QByteArray data(const RepositedSection &section) override;
    FileWrapper fileWrapper(const RepositedSection &section) override;
    QByteArray data(const QList<Section> &sections) override;
    QByteArray data(const QList<RepositedSection> &sections) override;
    /// A regular file for RTF and Word, a folder package for RTFD.
    FileWrapper fileWrapper(const QList<RepositedSection> &sections) override;

protected:
    /// The text written with `documentAttributes`.
    [[nodiscard]] QByteArray documentData(const platform::AttributedString &text) const;
    [[nodiscard]] FileWrapper documentFileWrapper(const platform::AttributedString &text) const;

private:
    /// The notes one after another, each but the last followed by its separator.
    template <class Note>
    platform::AttributedString convertAll(const QList<Note> &sections);
    void appendTitleLine(platform::MutableAttributedString &to, const Section &section) const;
    void appendSeparator(platform::MutableAttributedString &to, bool last) const;
    void appendAdvertisement(platform::MutableAttributedString &to) const;

    std::shared_ptr<ScreenSectionStyleSheet> m_styleSheet;
    RichTextAttachmentPresentation m_attachmentPresentation;
    std::shared_ptr<SectionTransformer> m_sectionTransformer;
    bool m_includeSectionTitleAndDate = true;
    bool m_includeAdvertisement = false;
    double m_preferredPageWidth = 450.0;
    int m_maximumPixelSizeOfExportedImage = 800;
};

} // namespace ondrix
