/*
 * Turns the notes of an export source into a single RTF file or RTFD package and writes it to the
 * destination. The attachment presentation decides both the extension offered and the form
 * written. An export hands the current options to the kept converter, flattens the payload to a
 * list of notes, converts it to a file wrapper in memory and writes that last.
 */
#include "ImportExport/RichText/RichTextExporter.h"

#include "ImportExport/FileWrapper.h"
#include "ImportExport/RichText/RichTextSectionConverter.h"
#include "LibraryManager/Services/UIDatabase/RepositedDocument.h"

namespace ondrix {

RichTextExporter::RichTextExporter(std::shared_ptr<ScreenSectionStyleSheet> styleSheet)
    : m_styleSheet(std::move(styleSheet)) {}

// Defined here because destroying the unique_ptr needs the complete converter type, which the
// header only declares.
RichTextExporter::~RichTextExporter() = default;

QList<ExportDestination::Category> RichTextExporter::destinationCategories(ExportSource::Category supportedFor) const {
    return singleFileDestinations(supportedFor);
}

std::optional<PathExtension> RichTextExporter::pathExtension(ExportSource::Category whenExportingFrom,
                                                             ExportDestination::Category to) const {
    if (!writesSingleFile(whenExportingFrom, to))
        return std::nullopt;
    // Uses the same test as the choice of wrapper in exportSource; the two must agree, or a
    // package would be written under the name of a plain file.
    return attachmentPresentation() == RichTextAttachmentPresentation::excluded ? PathExtension::rtf
                                                                                : PathExtension::rtfd;
}

RichTextSectionConverter &RichTextExporter::converter() {
    if (!m_converter)
        m_converter = std::make_unique<RichTextSectionConverter>(m_styleSheet, m_attachmentPresentation);
    return *m_converter;
}

QList<ExportProduct> RichTextExporter::exportSource(const ExportSource &source, const ExportDestination &destination,
                                                    const std::optional<QVariantMap> &, const ExportContext *) {
    reportProgress(0.0f);
    RichTextSectionConverter &sections = converter();
    // The converter outlives an export, so options changed on the exporter since the last run only
    // reach it through these two calls, which must come before the conversion.
    sections.setIncludeAdvertisement(includeAdvertisement());
    sections.setAttachmentPresentation(attachmentPresentation());
    checkWritesSingleFile(source, destination);

    // One note becomes a list of one. The last branch assumes a document: std::get throws
    // std::bad_variant_access if the payload holds anything else.
    QList<RepositedSection> notes;
    if (const auto *section = std::get_if<RepositedSection>(&source.payload()))
        notes = {*section};
    else if (const auto *list = std::get_if<QList<RepositedSection>>(&source.payload()))
        notes = *list;
    else
        notes = std::get<RepositedDocument>(source.payload()).repositedSections();

    // The data form for plain RTF, the package form otherwise; both end as
    // one atomic write of the destination.
    const FileWrapper wrapper = attachmentPresentation() == RichTextAttachmentPresentation::excluded
                                    ? FileWrapper::regularFile(sections.data(notes))
                                    : sections.fileWrapper(notes);
    reportProgress(0.5f);
    wrapper.write(destination.url().toLocalFile());
    // Hiding the extension has no meaning on this platform.
    reportProgress(1.0f);
    return {ExportProduct::file(destination.url(), {source})};
}

} // namespace ondrix
