#include "TextTransformation/SectionTransformer.h"

#include <mutex>
#include "Models/DocumentPart.h"
#include "Models/InlineMetadata.h"
#include "Models/Section.h"
#include "OrvexFoundation/Core/AttributeCorrespondence.h"
#include "Platform/Values/AttributedString.h"
#include "Platform/Text/StringUtilities.h"
#include "Models/InlineMetadataText.h"
#include "Models/ParagraphStyle.h"
#include "TextTransformation/StyleSheets/GenericSectionStyleSheet.h"

namespace ondrix {

using platform::AttributedString;
using platform::MutableAttributedString;
using platform::Range;

namespace {

std::mutex factoryMutex;

SectionTransformer::Factory &installedFactory() {
    static SectionTransformer::Factory factory;
    return factory;
}

const QString &paragraphIdentifierName() {
    static const QString name = orvex::attributedStringKey(InlineMetadata::AttributeKey::paragraphIdentifier);
    return name;
}

const QString &paragraphPriorityName() {
    static const QString name = orvex::attributedStringKey(InlineMetadata::AttributeKey::paragraphPriority);
    return name;
}

const QSet<QString> &paragraphStyleNames() {
    static const QSet<QString> names{rawValue(ParagraphStyle::AttributeKey::heading),
                                     rawValue(ParagraphStyle::AttributeKey::list),
                                     rawValue(ParagraphStyle::AttributeKey::checklist),
                                     rawValue(ParagraphStyle::AttributeKey::body),
                                     rawValue(ParagraphStyle::AttributeKey::preformatted)};
    return names;
}

bool isDecorative(const platform::Attributes &attributes) {
    for (const InlineMetadata::AttributeKey key : InlineMetadata::decorativeKeys()) {
        if (attributes.contains(orvex::attributedStringKey(key)))
            return true;
    }
    return false;
}

// The first paragraph-style attribute in text order, outside decorative runs.
ParagraphStyle styleOf(const AttributedString &text) {
    for (const platform::AttributeRun &run : text.runs()) {
        if (isDecorative(run.attributes))
            continue;
        for (const ParagraphStyle::AttributeKey key :
             {ParagraphStyle::AttributeKey::heading, ParagraphStyle::AttributeKey::list,
              ParagraphStyle::AttributeKey::checklist, ParagraphStyle::AttributeKey::body,
              ParagraphStyle::AttributeKey::preformatted}) {
            const auto value = run.attributes.constFind(rawValue(key));
            if (value == run.attributes.cend())
                continue;
            if (const std::optional<ParagraphStyle> style =
                    ParagraphStyle::withStringAttributeValue(orvex::StringAttribute(rawValue(key), *value)))
                return *style;
        }
    }
    return ParagraphStyle();
}

// The paragraph's text without the attributes that the view adds to whole paragraphs.
AttributedString contentOf(const AttributedString &viewParagraph) {
    MutableAttributedString content(viewParagraph);
    const Range whole = content.wholeRange();
    content.removeAttribute(paragraphIdentifierName(), whole);
    content.removeAttribute(paragraphPriorityName(), whole);
    for (const QString &name : paragraphStyleNames())
        content.removeAttribute(name, whole);
    return content;
}

template <typename Record>
QList<Record> recordsOf(const AttributedString &content, InlineMetadata::AttributeKey key,
                        const QList<Record> &existing,
                        const std::function<std::optional<Record>(const InlineMetadata &)> &make) {
    QHash<QString, Record> existingByIdentifier;
    for (const Record &record : existing) {
        if (!existingByIdentifier.contains(record.identifier()))
            existingByIdentifier.insert(record.identifier(), record);
    }
    QList<Record> records;
    QSet<QString> seen;
    enumerateInlineMetadata(content, key, std::nullopt, [&](Range, const InlineMetadata &metadata) {
        std::optional<Record> made = make(metadata);
        if (!made || seen.contains(made->identifier()))
            return;
        seen.insert(made->identifier());
        const auto kept = existingByIdentifier.constFind(made->identifier());
        records.append(kept != existingByIdentifier.cend() ? *kept : *made);
    });
    return records;
}

std::optional<Tag> tagWith(const InlineMetadata &metadata) {
    const std::optional<InlineMetadata::TagPayload> tag = metadata.tagPayload();
    if (!tag)
        return std::nullopt;
    const std::optional<TagValue> value = tag->valueString ? TagValue::withStringValue(*tag->valueString) : std::nullopt;
    return Tag(tag->identifier, tag->name, value, std::nullopt, std::nullopt);
}

std::optional<Person> personWith(const InlineMetadata &metadata) {
    const std::optional<InlineMetadata::PersonPayload> person = metadata.personPayload();
    if (!person)
        return std::nullopt;
    return Person(person->identifier, person->alias, person->contactIdentifier, std::nullopt, std::nullopt);
}

std::optional<Attachment> attachmentWith(const InlineMetadata &metadata) {
    const std::optional<InlineMetadata::AttachmentInfo> info = metadata.attachmentPayload();
    if (!info)
        return std::nullopt;
    Attachment attachment(info->identifier(), info->blobIdentifier(), std::nullopt, std::nullopt);
    attachment.setName(info->name());
    attachment.setMimeType(info->mimeType());
    attachment.setDisplayStyle(info->displayStyle());
    attachment.setDisplaySize(info->displaySize());
    attachment.setFileSize(info->fileSize());
    attachment.setOriginalFilename(info->originalFilename());
    return attachment;
}

} // namespace

SectionTransformer::~SectionTransformer() = default;

std::unique_ptr<SectionTransformer> SectionTransformer::makeGeneric(
    std::shared_ptr<GenericSectionStyleSheet> sectionStyleSheet) {
    Factory factory;
    {
        const std::lock_guard lock(factoryMutex);
        factory = installedFactory();
    }
    if (factory)
        return factory(std::move(sectionStyleSheet));
    return std::make_unique<PlainTextSectionTransformer>();
}

void SectionTransformer::setGenericFactory(Factory factory) {
    const std::lock_guard lock(factoryMutex);
    installedFactory() = std::move(factory);
}

Section PlainTextSectionTransformer::transformFromView(const AttributedString &viewString,
                                                       const Section &existingSection,
                                                       QSet<QString> *editedParagraphIdentifiers) {
    const QHash<QString, Paragraph> existing = existingSection.paragraphsByIdentifier();
    QList<Paragraph> paragraphs;
    QSet<QString> used;
    const QString string = viewString.string();
    const QList<platform::ParagraphRange> ranges =
        viewString.isEmpty() ? QList<platform::ParagraphRange>() : platform::paragraphRanges(string);
    for (const platform::ParagraphRange &range : ranges) {
        const AttributedString viewParagraph = viewString.attributedSubstring(range.contentRange);
        std::optional<QString> identifier = paragraphIdentifier(viewString, range.range.location);
        if (identifier && used.contains(*identifier))
            identifier.reset();
        const auto found = identifier ? existing.constFind(*identifier) : existing.cend();
        Paragraph paragraph = found != existing.cend() ? *found : Paragraph();
        if (identifier)
            paragraph.setIdentifier(*identifier);
        used.insert(paragraph.identifier());

        const AttributedString content = contentOf(viewParagraph);
        const ParagraphStyle style = styleOf(viewParagraph);
        const bool changed =
            found == existing.cend() || !(found->contentText() == content) || !(found->paragraphStyle() == style);
        paragraph.setContentText(content);
        paragraph.setParagraphStyle(style);
        paragraph.setPriority(float(paragraphs.size()));
        paragraph.setTags(recordsOf<Tag>(content, InlineMetadata::AttributeKey::tag, paragraph.tags(), tagWith));
        paragraph.setPeople(
            recordsOf<Person>(content, InlineMetadata::AttributeKey::person, paragraph.people(), personWith));
        paragraph.setAttachments(recordsOf<Attachment>(content, InlineMetadata::AttributeKey::attachment,
                                                       paragraph.attachments(), attachmentWith));
        if (changed && editedParagraphIdentifiers)
            editedParagraphIdentifiers->insert(paragraph.identifier());
        paragraphs.append(paragraph);
    }
    Section section = existingSection;
    section.setParagraphs(paragraphs);
    return section;
}

void PlainTextSectionTransformer::transformToView(const Section &section, MutableAttributedString &viewAttributedString,
                                                  const QSet<QString> *) {
    MutableAttributedString view;
    const QList<Paragraph> &paragraphs = section.paragraphs();
    for (qsizetype index = 0; index < paragraphs.size(); ++index) {
        const Paragraph &paragraph = paragraphs.at(index);
        const qsizetype start = view.length();
        view.append(paragraph.contentText());
        if (index + 1 < paragraphs.size())
            view.append(AttributedString(QStringLiteral("\n")));
        const Range range(start, view.length() - start);
        if (range.length == 0)
            continue;
        addInlineMetadata(view, InlineMetadata::paragraphIdentifier(paragraph.identifier()), range);
        addInlineMetadata(view, InlineMetadata::paragraphPriority(paragraph.priority()), range);
        const orvex::StringAttribute style = paragraph.paragraphStyle().stringAttributeValue();
        view.addAttribute(style.key(), style.value(), range);
    }
    viewAttributedString.setAttributedString(view);
}

} // namespace ondrix
