#include "ImportExport/Evernote/EvernoteSectionConverter.h"
#include <QBuffer>
#include <QIODevice>
#include "ImportExport/Evernote/ENEXState.h"
#include "ImportExport/Evernote/ENEXStreamReader.h"
#include "ImportExport/Markup/MarkupSectionConverter.h"
#include "LibraryManager/StagingBlobRepository/StagingBlobRepository.h"
#include "Models/Attachment.h"
#include "Models/DocumentPart.h"
#include "Models/InlineMetadata.h"
#include "Models/Section.h"
#include "OrvexFoundation/Logging/Logger.h"
#include "Platform/Images/PlatformImage.h"
#include "Platform/TypeIdentifiers/TypeIdentifierRegistry.h"

namespace ondrix {

namespace {

std::optional<QString> filenameExtensionOfMIMEType(const QString &mimeType) {
    const platform::TypeIdentifierRegistry &registry = platform::TypeIdentifierRegistry::shared();
    const std::optional<QString> type = registry.typeIdentifierForMIMEType(mimeType);
    if (!type)
        return std::nullopt;
    return registry.namingFilenameExtension(*type);
}

} // namespace

EvernoteSectionConverter::EvernoteSectionConverter() {
    renewStagingRepository();
}

void EvernoteSectionConverter::renewStagingRepository() {
    try {
        m_stagingRepository = std::make_shared<StagingBlobRepository>();
    } catch (const std::exception &) {
        m_stagingRepository = nullptr;
    }
}

EvernoteSectionConverter::~EvernoteSectionConverter() = default;

QList<Section> EvernoteSectionConverter::sections(const QByteArray &data) {
    QByteArray copy = data;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    return convert(buffer);
}

QList<Section> EvernoteSectionConverter::convert(QIODevice &device) {
    QList<Section> result;
    convert(device, [&](Section &&section) { result.append(std::move(section)); });
    return result;
}

void EvernoteSectionConverter::convert(QIODevice &device, const std::function<void(Section &&)> &onSection) {
    orvex::Log().verbose([&] { return QStringLiteral("Converting ENEX of %1 bytes").arg(device.size()); });
    const ENEXStreamReader::Result read = ENEXStreamReader::read(device, [&](ENEXNote &&note) {
        const ENMLResources resources = attachments(note);
        if (!note.content)
            return;
        EvernoteNoteSectionConverter converter;
        converter.attachments = resources;
        converter.tags = note.tags;
        Section section = converter.convert(*note.content);
        section.setTitle(note.title);
        section.setType(SectionType::regular);
        onSection(std::move(section));
    });
    if (read.application && read.version)
        orvex::Log().verbose([&] { return QStringLiteral("imported from ") + *read.application + QStringLiteral(", ") + *read.version; });
    m_skippedNotes.append(read.skippedNotes);
}

ENMLResources EvernoteSectionConverter::attachments(const ENEXNote &note) const {
    ENMLResources result;
    for (auto it = note.resources.cbegin(); it != note.resources.cend(); ++it) {
        const ENEXResource &resource = it.value();
        const QString blobIdentifier = newRecordIdentifier();
        const std::optional<QString> extension = filenameExtensionOfMIMEType(resource.mime);
        const QString blobName = extension ? blobIdentifier + QLatin1Char('.') + *extension : blobIdentifier;
        if (!m_stagingRepository)
            continue;
        const std::optional<QString> staged = m_stagingRepository->addBlob(blobName, resource.data);
        if (!staged)
            continue;
        const QVariant filename = resource.metadata.value(QStringLiteral("file-name"));
        const InlineMetadata::AttachmentInfo info(
            newRecordIdentifier(), blobIdentifier, blobName, resource.mime,
            platform::isImage(resource.data) ? Attachment::DisplayStyle::fullWidth
                                              : Attachment::DisplayStyle::thumbnailWithDetails,
            Attachment::DisplaySize::large, false,
            filename.typeId() == QMetaType::QString ? std::optional(filename.toString()) : std::nullopt,
            quint64(resource.data.size()));
        const platform::AttributedString text(
            QStringLiteral(" "), InlineMetadata::attachment(info).stringAttributeValue().dictionaryRepresentation());
        result.insert(it.key(), {Attachment(info.identifier(), *staged, std::nullopt, std::nullopt), text});
    }
    return result;
}

} // namespace ondrix
