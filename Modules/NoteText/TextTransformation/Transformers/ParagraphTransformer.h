#pragma once
#include "OndrixNoteTextExport.h"
#include <QList>
#include <QString>
#include <memory>
#include <span>
#include "Models/Paragraph.h"

namespace platform {
class AttributedString;
class MutableAttributedString;
} // namespace platform

namespace ondrix {

class Attachment;
class Paragraph;
class ParagraphAttributeTransformer;
class Person;
class SectionStyleSheet;
class Tag;
class TransformContext;

/// Converts one paragraph of a note between its stored form and its editor
/// text by running a list of per-feature transformers over its text: towards
/// the editor from the last of the list to the first, back towards the note
/// from the first to the last. The section transformer makes one per pass.
class ONDRIX_NOTE_TEXT_EXPORT ParagraphTransformer {
public:
    using AttributeTransformers = QList<std::shared_ptr<ParagraphAttributeTransformer>>;

    /// With a fresh context.
    ParagraphTransformer(std::shared_ptr<SectionStyleSheet> sectionStyleSheet, AttributeTransformers attributeTransformers);
    ParagraphTransformer(const ParagraphTransformer &) = delete;
    ParagraphTransformer &operator=(const ParagraphTransformer &) = delete;
    virtual ~ParagraphTransformer();

    [[nodiscard]] const std::shared_ptr<SectionStyleSheet> &sectionStyleSheet() const { return m_sectionStyleSheet; }
    [[nodiscard]] const std::shared_ptr<TransformContext> &transformContext() const { return m_transformContext; }
    void setTransformContext(std::shared_ptr<TransformContext> transformContext);
    [[nodiscard]] const AttributeTransformers &attributeTransformers() const { return m_attributeTransformers; }

    /// The paragraph's editor text: its content carrying its identifier and
    /// priority, styled by every transformer. `precedingParagraphs` are the
    /// paragraphs before it in its note (they number list items).
    [[nodiscard]] virtual platform::MutableAttributedString transformToView(
        const Paragraph &paragraph, std::span<const Paragraph> precedingParagraphs);
    /// The paragraph one paragraph of editor text describes. Never fails:
    /// text without an identifier gets a new one, undecodable metadata is
    /// left out of the children.
    [[nodiscard]] virtual Paragraph transformFromView(const platform::AttributedString &viewText);

    /// "ONDRIX-INSERTION-POINT": what the editor writes where the user types
    /// while a paragraph is rebuilt.
    [[nodiscard]] static const QString &insertionPointPlaceholder();
    /// A new list of the nineteen default transformers over the style sheet,
    /// each with a fresh context; no two calls share a transformer.
    [[nodiscard]] static AttributeTransformers defaultAttributeTransformers(
        const std::shared_ptr<SectionStyleSheet> &sectionStyleSheet);

    /// The tags of editor text: plain tags in text order, then reminder tags.
    [[nodiscard]] static QList<Tag> extractTags(const platform::AttributedString &text);
    [[nodiscard]] static QList<Person> extractPeople(const platform::AttributedString &text);
    [[nodiscard]] static QList<Attachment> extractAttachments(const platform::AttributedString &text);

private:
    std::shared_ptr<SectionStyleSheet> m_sectionStyleSheet;
    std::shared_ptr<TransformContext> m_transformContext;
    AttributeTransformers m_attributeTransformers;
};

} // namespace ondrix
