/*
 * Turns a stored paragraph into editor text and editor text back into a paragraph by running a
 * list of attribute transformers over one mutable copy. The list runs from last to first towards
 * the editor and from first to last on the way back, so the steps are undone in the opposite
 * order. Identifier and priority travel as metadata on the text itself. On the way back they are
 * taken off before the transformers run, and tags, people and attachments are collected from the
 * finished text afterwards.
 */
#include "TextTransformation/Transformers/ParagraphTransformer.h"

#include "Models/DocumentPart.h"
#include "Models/Paragraph.h"
#include "OrvexFoundation/Text/AttributedStringUtilities.h"
#include "Platform/Values/AttributedString.h"
#include "Platform/TextStyles/TextAttributeName.h"
#include "Models/InlineMetadataText.h"
#include "Models/ParagraphStyle.h"
#include "TextTransformation/Transformers/DominantParagraphStyle.h"
#include "TextTransformation/StyleSheets/SectionStyleSheet.h"
#include "TextTransformation/Transformers/ParagraphAttributeTransformer.h"
#include "TextTransformation/Transformers/TransformContext.h"
#include "TextTransformation/Transformers/TransformerSupport.h"

namespace ondrix {

using platform::AttributedString;
using platform::MutableAttributedString;
using platform::Range;
using Key = InlineMetadata::AttributeKey;

// A context made here lets both transforms run even if setTransformContext is never called.
ParagraphTransformer::ParagraphTransformer(std::shared_ptr<SectionStyleSheet> sectionStyleSheet,
                                           AttributeTransformers attributeTransformers)
    : m_sectionStyleSheet(std::move(sectionStyleSheet)),
      m_transformContext(std::make_shared<TransformContext>()),
      m_attributeTransformers(std::move(attributeTransformers)) {}

ParagraphTransformer::~ParagraphTransformer() = default;

// The transformers receive the new context at the next transform, since both loops hand it over
// right before each call.
void ParagraphTransformer::setTransformContext(std::shared_ptr<TransformContext> transformContext) {
    m_transformContext = std::move(transformContext);
}

const QString &ParagraphTransformer::insertionPointPlaceholder() {
    return detail::insertionPointPlaceholderText();
}

MutableAttributedString ParagraphTransformer::transformToView(const Paragraph &paragraph,
                                                              std::span<const Paragraph> precedingParagraphs) {
    MutableAttributedString text(paragraph.contentText());
    // An empty paragraph has no characters to carry metadata. Transformers may still insert a
    // marker into it, and then it gets the identifier below but not the priority.
    if (!text.isEmpty()) {
        addInlineMetadata(text, InlineMetadata::paragraphIdentifier(paragraph.identifier()), text.wholeRange());
        addInlineMetadata(text, InlineMetadata::paragraphPriority(paragraph.priority()), text.wholeRange());
    }
    const ParagraphStyle style = paragraph.paragraphStyle();
    // The reverse of the order in transformFromView: what is added last here is the first to be
    // read and removed there.
    for (auto it = m_attributeTransformers.crbegin(); it != m_attributeTransformers.crend(); ++it) {
        (*it)->setTransformContext(m_transformContext);
        (*it)->transformToView(text, style, precedingParagraphs);
    }
    if (text.isEmpty())
        return text;
    // Markers and symbols the transformers inserted belong to the paragraph too.
    addInlineMetadata(text, InlineMetadata::paragraphIdentifier(paragraph.identifier()), text.wholeRange());
    // Fonts fall back at drawing time here, so no run carries a replaced font.
    text.removeAttribute(platform::TextAttributeName::originalFont, text.wholeRange());
    // One display paragraph style from the paragraph's first character to its last.
    const std::optional<orvex::AttributeMatch> displayStyle =
        orvex::firstMatch(text, platform::TextAttributeName::paragraphStyle);
    // The first run's value wins: if an inserted marker comes first with its own style, the whole
    // paragraph takes that one. Without any match nothing is set.
    if (displayStyle)
        text.addAttribute(platform::TextAttributeName::paragraphStyle, displayStyle->value, text.wholeRange());
    return text;
}

Paragraph ParagraphTransformer::transformFromView(const AttributedString &viewText) {
    MutableAttributedString text(viewText);
    // Valid only while the length stays the same. The steps up to the transformer loop change
    // attributes alone; the transformers may change the characters, so this range must not be used
    // after them.
    const Range whole = text.wholeRange();
    // Makes the style uniform before any transformer reads it: with a heading run at 0 to 5 and
    // body text at 5 to 12, all 12 units become heading. If only decorative runs carry a style,
    // there is no match and the attributes stay as they are.
    if (const std::optional<ParagraphStyleAttributeMatch> dominant =
            dominantParagraphStyleAttribute(text, std::nullopt, true)) {
        for (const ParagraphStyle::AttributeKey key : ParagraphStyle::allAttributeKeys())
            text.removeAttribute(rawValue(key), whole);
        text.addAttribute(dominant->key, dominant->value, whole);
    }
    text.removeAttribute(platform::TextAttributeName::baselineOffset, whole);

    // Read from the first character, which is why transformToView stamps the identifier again
    // after the markers are in: a marker at the start without it would cost the paragraph its
    // identity.
    const std::optional<QString> identifier = paragraphIdentifier(text, 0);
    text.removeAttribute(detail::metadataKey(Key::paragraphIdentifier), whole);
    std::optional<float> priority;
    // Searches the whole text instead of the first character, because an inserted marker at the
    // start may carry no priority.
    if (const std::optional<orvex::AttributeMatch> run =
            orvex::firstMatch(text, detail::metadataKey(Key::paragraphPriority))) {
        const std::optional<InlineMetadata> metadata = InlineMetadata::withStringAttributeValue(
            orvex::StringAttribute(detail::metadataKey(Key::paragraphPriority), run->value));
        if (metadata)
            priority = metadata->paragraphPriorityPayload();
    }
    text.removeAttribute(detail::metadataKey(Key::paragraphPriority), whole);

    // The style is shared by reference along the loop, so each transformer sees what earlier ones
    // decided, and the last one to set it wins.
    ParagraphStyle style = ParagraphStyle::body(0);
    for (const std::shared_ptr<ParagraphAttributeTransformer> &transformer : m_attributeTransformers) {
        transformer->setTransformContext(m_transformContext);
        transformer->transformFromView(text, style);
    }
    // Must follow the loop, because the token transformers recognise a token by its caps, and must
    // precede setContentText, so that the stored text is the result of this step.
    m_sectionStyleSheet->removeTokens(text);

    Paragraph paragraph;
    // Text that brought no identifier, such as newly typed text, becomes a new record.
    paragraph.setIdentifier(identifier.value_or(newRecordIdentifier()));
    paragraph.setParagraphStyle(style);
    paragraph.setContentText(text);
    // Without priority metadata the new paragraph keeps its own default.
    if (priority)
        paragraph.setPriority(*priority);
    // The three lists are rebuilt from the final metadata, so a tag recognised in this very pass
    // is included and one deleted from the text disappears.
    paragraph.setTags(extractTags(text));
    paragraph.setPeople(extractPeople(text));
    paragraph.setAttachments(extractAttachments(text));
    return paragraph;
}

// Collects tags first and reminders second, so the result is not in text order: a reminder at 0
// and a tag at 10 come out as tag, reminder. Entries are not merged by identifier.
QList<Tag> ParagraphTransformer::extractTags(const AttributedString &text) {
    QList<Tag> tags;
    enumerateInlineMetadata(text, Key::tag, std::nullopt, [&](Range, const InlineMetadata &metadata) {
        const std::optional<InlineMetadata::TagPayload> tag = metadata.tagPayload();
        if (!tag)
            return;
        // A tag without a value passes an empty string on to the value parser.
        tags.append(Tag(tag->identifier, tag->name, TagValue::withStringValue(tag->valueString.value_or(QString())),
                        std::nullopt, std::nullopt));
    });
    enumerateInlineMetadata(text, Key::reminder, std::nullopt, [&](Range, const InlineMetadata &metadata) {
        const std::optional<InlineMetadata::ReminderPayload> reminder = metadata.reminderPayload();
        if (!reminder)
            return;
        tags.append(Tag(reminder->identifier, QStringLiteral("reminder"), TagValue::reminder(reminder->info),
                        std::nullopt, std::nullopt));
    });
    return tags;
}

// Metadata whose payload cannot be read as a person is skipped, so the list may be shorter than
// the number of runs visited.
QList<Person> ParagraphTransformer::extractPeople(const AttributedString &text) {
    QList<Person> people;
    enumerateInlineMetadata(text, Key::person, std::nullopt, [&](Range, const InlineMetadata &metadata) {
        if (const std::optional<InlineMetadata::PersonPayload> person = metadata.personPayload())
            people.append(Person(person->identifier, person->alias, person->contactIdentifier, std::nullopt,
                                 std::nullopt));
    });
    return people;
}

QList<Attachment> ParagraphTransformer::extractAttachments(const AttributedString &text) {
    QList<Attachment> attachments;
    enumerateInlineMetadata(text, Key::attachment, std::nullopt, [&](Range, const InlineMetadata &metadata) {
        const std::optional<InlineMetadata::AttachmentInfo> info = metadata.attachmentPayload();
        if (!info)
            return;
        // The attachment is described from the metadata alone; the blob is referred to by its
        // identifier and not loaded here.
        Attachment attachment(info->identifier(), info->blobIdentifier(), std::nullopt, std::nullopt);
        attachment.setDisplayStyle(info->displayStyle());
        attachment.setMimeType(info->mimeType());
        attachment.setName(info->name());
        attachment.setOriginalFilename(info->originalFilename());
        attachment.setFileSize(info->fileSize());
        attachments.append(attachment);
    });
    return attachments;
}

} // namespace ondrix
