/*
 * Converts notes to attributed text and then to RTF data or an RTFD file tree. Each note becomes
 * an optional title line plus a body, which the section transformer draws with the style sheet;
 * widgets and attachments in the body are then replaced by forms that rich text can carry. Lists
 * add separators and an optional footer before the platform writer serialises the whole. The style
 * sheet is shared state: while a note with its own repository is converted, that repository is
 * installed in the sheet, and attachment lookup reads it from there.
 */
#include "ImportExport/RichText/RichTextSectionConverter.h"

#include <QFile>
#include <QUrl>
#include "ImportExport/RichText/TableWidgetModelToRichTextConverter.h"
#include "Models/InlineMetadata.h"
#include "Models/ParagraphStyle.h"
#include "Models/SectionDateTexts.h"
#include "OrvexFoundation/Concurrency/MainThread.h"
#include "OrvexFoundation/Core/StringAttribute.h"
#include "OrvexFoundation/Dates/DayRange.h"
#include "OrvexFoundation/Text/AttributedStringUtilities.h"
#include "Platform/Images/ImageReading.h"
#include "Platform/TextStyles/Color.h"
#include "Platform/TextStyles/FileTextAttachment.h"
#include "Platform/TextStyles/Font.h"
#include "Platform/TextStyles/RichTextWriter.h"
#include "Platform/TextStyles/TextAttributeName.h"
#include "Platform/TextStyles/TextParagraphStyle.h"
#include "Platform/Values/AttributedString.h"
#include "Tables/TableWidgetDataError.h"
#include "Tables/TableWidgetModel.h"
#include "TextTransformation/ScreenStyleSheets/ScreenSectionStyleSheet.h"
#include "TextTransformation/Sections/SectionTransformer.h"
#include "TextTransformation/Widgets/TextViewWidget.h"

namespace ondrix {

using platform::AttributedString;
using platform::MutableAttributedString;
using platform::Range;
namespace names = platform::TextAttributeName;

namespace {

/// The marker's orange, also the colour of the footer's link.
constexpr platform::Color richTextMarkerColor = platform::Color::deviceRGB(1.0, 0.71, 0.0, 1.0);

// The footer uses this text both as its visible words and to build the link target, so the two
// can't drift apart.
const QString &richTextFooterHost() {
    static const QString host = QStringLiteral("ondrix.app");
    return host;
}

// Attributes are applied in list order over the whole text, so a later one replaces an earlier one
// with the same key. Empty text has no characters to carry them and is left alone.
void addRichTextAttributes(MutableAttributedString &to, const QList<orvex::StringAttribute> &attributes) {
    if (to.length() == 0)
        return;
    for (const orvex::StringAttribute &attribute : attributes)
        to.addAttribute(attribute.key(), attribute.value(), to.wholeRange());
}

/// Puts the style sheet's repository back however the conversion ends.
class ReadableBlobRepositoryScope {
public:
    // The previous repository is read in the initialiser list, before the body installs the new
    // one; reading it afterwards would save the wrong value.
    ReadableBlobRepositoryScope(ScreenSectionStyleSheet &styleSheet, std::weak_ptr<ReadableBlobRepository> repository)
        : m_styleSheet(styleSheet), m_previous(styleSheet.readableBlobRepository()) {
        m_styleSheet.setReadableBlobRepository(std::move(repository));
    }
    ~ReadableBlobRepositoryScope() { m_styleSheet.setReadableBlobRepository(m_previous); }
    // A copy would restore the old repository a second time, possibly in the middle of another
    // conversion.
    ReadableBlobRepositoryScope(const ReadableBlobRepositoryScope &) = delete;
    ReadableBlobRepositoryScope &operator=(const ReadableBlobRepositoryScope &) = delete;

private:
    ScreenSectionStyleSheet &m_styleSheet;
    std::weak_ptr<ReadableBlobRepository> m_previous;
};

struct RichTextAttachmentRun {
    Range range;
    std::optional<InlineMetadata::AttachmentInfo> info;   // none: metadata of another kind
};

/// Every run that carries readable attachment metadata, in text order.
QList<RichTextAttachmentRun> richTextAttachmentRuns(const AttributedString &text) {
    // Runs whose metadata can't be read are dropped. Readable metadata of another kind is kept
    // with an empty info, so the excluded presentation removes its text as well, while the
    // embedded one passes over it.
    const QString key = rawValue(InlineMetadata::AttributeKey::attachment);
    QList<RichTextAttachmentRun> runs;
    orvex::enumerate(text, key, std::nullopt, {}, [&](const QVariant &value, Range range, bool &) {
        const std::optional<InlineMetadata> metadata =
            InlineMetadata::withStringAttributeValue(orvex::StringAttribute(key, value));
        if (metadata)
            runs.append({range, metadata->attachmentPayload()});
    });
    return runs;
}

} // namespace

// The interface's destructor has its one out-of-line definition here; derived exporters and
// converters need it to link.
AdvertisementPresenter::~AdvertisementPresenter() = default;

RichTextSectionConverter::RichTextSectionConverter(std::shared_ptr<ScreenSectionStyleSheet> styleSheet,
                                                   RichTextAttachmentPresentation attachmentPresentation)
    : m_styleSheet(std::move(styleSheet)), m_attachmentPresentation(attachmentPresentation) {}

RichTextSectionConverter::~RichTextSectionConverter() = default;

// Made on first use and then kept. Setting a null transformer makes the next call build a default
// one from the style sheet again.
SectionTransformer &RichTextSectionConverter::sectionTransformer() {
    if (!m_sectionTransformer)
        m_sectionTransformer = std::make_shared<SectionTransformer>(m_styleSheet);
    return *m_sectionTransformer;
}

void RichTextSectionConverter::setSectionTransformer(std::shared_ptr<SectionTransformer> transformer) {
    m_sectionTransformer = std::move(transformer);
}

// Only the document type is chosen here; the margins keep the defaults of the attributes struct.
RichTextConversionAttributes RichTextSectionConverter::documentAttributes() const {
    RichTextConversionAttributes attributes;
    attributes.documentType = attachmentPresentation() == RichTextAttachmentPresentation::excluded
                                  ? RichTextDocumentType::rtf
                                  : RichTextDocumentType::rtfd;
    return attributes;
}

// The body is built apart from the title, so its ranges count from its own start. Attachment runs
// are collected only after the widgets have been replaced, because those replacements change the
// length of the text and would make earlier ranges stale.
AttributedString RichTextSectionConverter::convert(const Section &section) {
    MutableAttributedString result;
    if (includeSectionTitleAndDate())
        appendTitleLine(result, section);
    MutableAttributedString body;
    sectionTransformer().transformToView(section, body, std::nullopt);
    convertWidgets(body);
    applyAttachmentPresentation(body);
    result.append(body);
    return result;
}

AttributedString RichTextSectionConverter::convert(const RepositedSection &section) {
    // Must stay alive until the conversion has finished, as embedded attachments are looked up
    // through the sheet's repository. The call below is synchronous, so capturing by reference is
    // sound and the old repository returns only after the result exists, or when an exception
    // passes through.
    const ReadableBlobRepositoryScope scope(*m_styleSheet, section.blobRepository);
    return orvex::executeSynchronouslyOnMainThread([&] { return convert(section.section); });
}

// Shared by plain and reposited notes; overload resolution picks the matching convert for each
// element. Two notes A and B give A, three line breaks, B, two line breaks, then the footer if it
// is wanted. An empty list gives the footer alone, or empty text.
template <class Note>
AttributedString RichTextSectionConverter::convertAll(const QList<Note> &sections) {
    MutableAttributedString result;
    for (qsizetype index = 0; index < sections.size(); ++index) {
        result.append(convert(sections.at(index)));
        appendSeparator(result, index + 1 == sections.size());
    }
    if (includeAdvertisement())
        appendAdvertisement(result);
    return result;
}

AttributedString RichTextSectionConverter::convert(const QList<Section> &sections) { return convertAll(sections); }

AttributedString RichTextSectionConverter::convert(const QList<RepositedSection> &sections) {
    return convertAll(sections);
}

void RichTextSectionConverter::appendTitleLine(MutableAttributedString &to, const Section &section) const {
    MutableAttributedString line{AttributedString(section.title())};
    addRichTextAttributes(line, m_styleSheet->sectionTitleAttributes());

    // Completion is tested first, so a completed note shows the check mark whatever its type.
    QString markerText;
    if (section.status().contains(SectionStatus::completed))
        markerText = QStringLiteral("\u2713 ");
    else if (section.type() == SectionType::onTheOndrix)
        markerText = QStringLiteral("\u25CF ");
    else
        markerText = QStringLiteral("\u25CB ");
    MutableAttributedString marker{AttributedString(markerText)};
    addRichTextAttributes(marker, m_styleSheet->sectionTitleAttributes());
    // Added after the title attributes so that the orange replaces any text colour they set on the
    // marker.
    marker.addAttribute(names::foregroundColor, QVariant::fromValue(richTextMarkerColor), marker.wholeRange());
    line.insert(marker, 0);

    // A note without a day range gets neither the tab nor a date.
    if (section.dayRangeInCurrentTimeZone()) {
        MutableAttributedString date{AttributedString(QStringLiteral("\t") + absoluteDateString(section))};
        addRichTextAttributes(date, m_styleSheet->sectionDateAttributes());
        line.append(date);
    }
    platform::TextParagraphStyle paragraphStyle;
    // The title begins at the left stop, so the tab before the date moves on to the right-aligned
    // stop, and the date ends at the page width.
    paragraphStyle.tabStops = {{platform::TextAlignment::left, 0},
                               {platform::TextAlignment::right, preferredPageWidth()}};
    // Set once marker, title and date are joined, so that one paragraph style covers them all and
    // replaces any that the style sheet's attributes brought along. The line break that follows is
    // added without attributes.
    line.addAttribute(names::paragraphStyle, QVariant::fromValue(paragraphStyle), line.wholeRange());
    line.append(AttributedString(QStringLiteral("\n")));
    to.append(line);
}

// The line breaks carry the body font, so the blank lines between notes take their height from it
// rather than from a reader's default.
void RichTextSectionConverter::appendSeparator(MutableAttributedString &to, bool last) const {
    const platform::Font font = m_styleSheet->font(ParagraphStyle::body(0));
    to.append(AttributedString(last ? QStringLiteral("\n\n") : QStringLiteral("\n\n\n"),
                               {{names::font, QVariant::fromValue(font)}}));
}

// The footer is three pieces: grey text, the orange linked host, and closing line breaks without
// attributes.
void RichTextSectionConverter::appendAdvertisement(MutableAttributedString &to) const {
    const QVariant font = QVariant::fromValue(platform::Font(ScreenSectionStyleSheet::noteFontFamily(), 14));
    to.append(AttributedString(QStringLiteral("Made with Ondrix. Get it for free at "),
                               {{names::font, font}, {names::foregroundColor, QVariant::fromValue(platform::Color::lightGray())}}));
    to.append(AttributedString(richTextFooterHost(),
                               {{names::font, font},
                                {names::foregroundColor, QVariant::fromValue(richTextMarkerColor)},
                                {names::link, QStringLiteral("https://") + richTextFooterHost()}}));
    to.append(AttributedString(QStringLiteral("\n\n")));
}

// Walks the widgets from last to first: a replacement may change the text's length, which shifts
// only what lies behind it, so the ranges still to be visited stay valid. A widget whose type or
// data can't be read keeps its character.
void RichTextSectionConverter::convertWidgets(MutableAttributedString &in) {
    const QList<TextViewWidgetAttachmentRange> ranges = widgetRanges(in);
    for (auto widget = ranges.crbegin(); widget != ranges.crend(); ++widget) {
        // The type and data live on the widget character itself, so they are read before it is
        // replaced.
        const QVariantMap attributes = in.attributes(widget->range.location);
        const auto typeAndIdentifier = widgetTypeAndIdentifier(attributes);
        if (!typeAndIdentifier)
            continue;
        if (typeAndIdentifier->first == TextViewWidgetType::horizontalRule) {
            // Struck-through tabs draw the rule in any reader.
            MutableAttributedString rule{AttributedString(QStringLiteral("\n"))};
            rule.append(AttributedString(QStringLiteral("\u00A0\t\t\t\t\t\t\t\t\t\t\t\t\u00A0"),
                                         {{names::strikethroughStyle, int(platform::UnderlineStyle::single)},
                                          {names::foregroundColor, QVariant::fromValue(m_styleSheet->horizontalRuleColor())}}));
            rule.append(AttributedString(QStringLiteral("\n")));
            in.replaceCharacters(widget->range, rule);
            continue;
        }
        // From here on a widget that isn't a horizontal rule is treated as a table. Its data may
        // be bytes or a string, and a string is turned into UTF-8 for the same decoder; another
        // type leaves the widget as it is.
        const QVariant data = attributes.value(WidgetAttributeName::widgetData);
        if (data.metaType().id() != QMetaType::QByteArray && data.metaType().id() != QMetaType::QString)
            continue;
        // Decoding and conversion both finish before the text is changed, so a table data error
        // leaves the body intact. Other exceptions pass through to the caller.
        try {
            const TableWidgetModel model = TableWidgetModel::decodeAttributeWidgetData(
                data.metaType().id() == QMetaType::QByteArray ? data.toByteArray() : data.toString().toUtf8());
            const TableWidgetModelToRichTextConverter tables(100, m_styleSheet);
            in.replaceCharacters(widget->range, tables.convert(model));
        } catch (const TableWidgetDataError &) {
            // Unreadable widget data: the widget character stays as it is.
        }
    }
}

// Screen presentation keeps what the style sheet drew, excluded deletes each run, and embedded
// swaps in the attachment's file. When embedding fails at some step, the text drawn for that
// attachment stays.
void RichTextSectionConverter::applyAttachmentPresentation(MutableAttributedString &to) {
    if (attachmentPresentation() == RichTextAttachmentPresentation::screen)
        return;
    const QList<RichTextAttachmentRun> runs = richTextAttachmentRuns(to);
    // From the end, so each change leaves the ranges still to visit in place.
    for (auto run = runs.crbegin(); run != runs.crend(); ++run) {
        if (attachmentPresentation() == RichTextAttachmentPresentation::excluded) {
            to.replaceCharacters(run->range, QString());
            continue;
        }
        if (!run->info)
            continue;
        // The metadata may cover more text than the attachment itself, so only the stretch that
        // carries the attachment attribute is replaced and the rest of the run remains.
        const std::optional<orvex::AttributeMatch> stretch = orvex::firstMatch(to, names::attachment, run->range);
        if (!stretch)
            continue;
        // The sheet holds the repository weakly. If it was never set or is already gone, lock
        // gives null, no URL is found and the attachment is passed over.
        const std::shared_ptr<ReadableBlobRepository> repository = m_styleSheet->readableBlobRepository().lock();
        const std::optional<QUrl> url = repository ? repository->fileURL(run->info->blobIdentifier()) : std::nullopt;
        if (!url)
            continue;
        const QString path = url->toLocalFile();
        // Pictures are tried first; whatever can't be turned into a JPEG travels as its original
        // bytes under its own extension. A picture named "photo" becomes "photo.jpeg", whatever
        // format it was stored in, while an archive named "notes" stays "notes.zip".
        std::optional<std::pair<QByteArray, QString>> contents = exportedImageData(path);
        if (!contents) {
            QFile file(path);
            if (file.open(QIODevice::ReadOnly))
                contents = std::pair(file.readAll(), run->info->fileExtension());
        }
        if (!contents)
            continue;
        auto attachment = std::make_shared<platform::FileTextAttachment>(
            contents->first, run->info->name() + QLatin1Char('.') + contents->second);
        to.replaceCharacters(stretch->range, platform::attributedStringWithAttachment(attachment));
    }
}

// Returns nothing if the file can't be read as an image or the encoding fails, which sends the
// caller to the raw file instead. A picture that is already a JPEG is encoded again too, and
// transparency is lost because JPEG has none.
std::optional<std::pair<QByteArray, QString>> RichTextSectionConverter::exportedImageData(const QString &forFileAt) {
    const std::optional<platform::Image> image = platform::imageWithContentsOfFile(forFileAt);
    if (!image || image->isNull())
        return std::nullopt;
    const std::optional<QByteArray> jpeg =
        image->resized(m_maximumPixelSizeOfExportedImage, m_maximumPixelSizeOfExportedImage).jpegData(0.8);
    if (!jpeg)
        return std::nullopt;
    return std::pair(*jpeg, QStringLiteral("jpeg"));
}

// Goes through the list form, so even a single note gets the closing line breaks and, if wanted,
// the footer. The convert overloads for one note add neither.
QByteArray RichTextSectionConverter::data(const Section &section) { return data(QList<Section>{section}); }

QByteArray RichTextSectionConverter::data(const RepositedSection &section) {
    return data(QList<RepositedSection>{section});
}

FileWrapper RichTextSectionConverter::fileWrapper(const RepositedSection &section) {
    return fileWrapper(QList<RepositedSection>{section});
}

QByteArray RichTextSectionConverter::data(const QList<Section> &sections) { return documentData(convert(sections)); }

QByteArray RichTextSectionConverter::data(const QList<RepositedSection> &sections) {
    return documentData(convert(sections));
}

FileWrapper RichTextSectionConverter::fileWrapper(const QList<RepositedSection> &sections) {
    return documentFileWrapper(convert(sections));
}

namespace {

// Carries over the margins only; the document type isn't passed on, since the callers express it
// by choosing which platform function to call.
platform::RichTextDocumentAttributes richTextWriterAttributes(const RichTextConversionAttributes &attributes) {
    platform::RichTextDocumentAttributes result;
    result.topMargin = attributes.topMargin;
    result.bottomMargin = attributes.bottomMargin;
    result.leftMargin = attributes.leftMargin;
    result.rightMargin = attributes.rightMargin;
    return result;
}

} // namespace

// For RTFD this is just the package's text document, without the attachment files beside it.
// Callers that need those must use fileWrapper.
QByteArray RichTextSectionConverter::documentData(const AttributedString &text) const {
    const RichTextConversionAttributes attributes = documentAttributes();
    if (attributes.documentType == RichTextDocumentType::rtfd)
        return platform::richTextPackage(text, richTextWriterAttributes(attributes)).textDocument;
    return platform::richTextDocument(text, richTextWriterAttributes(attributes));
}

// Yields a single regular file for plain RTF and a directory for RTFD, so the caller can write
// either in the same way.
FileWrapper RichTextSectionConverter::documentFileWrapper(const AttributedString &text) const {
    const RichTextConversionAttributes attributes = documentAttributes();
    if (attributes.documentType != RichTextDocumentType::rtfd)
        return FileWrapper::regularFile(platform::richTextDocument(text, richTextWriterAttributes(attributes)));
    const platform::RichTextPackage package = platform::richTextPackage(text, richTextWriterAttributes(attributes));
    QMap<QString, FileWrapper> files{
        {platform::richTextPackageTextDocumentName(), FileWrapper::regularFile(package.textDocument)}};
    // The names must differ from one another and from the text document's, because QMap::insert
    // replaces the value of an existing key.
    for (const platform::RichTextPackageFile &file : package.files)
        files.insert(file.name, FileWrapper::regularFile(file.contents));
    return FileWrapper::directory(files);
}

} // namespace ondrix
