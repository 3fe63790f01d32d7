#pragma once
#include <QSet>
#include <QString>
#include <functional>
#include <memory>

namespace platform {
class AttributedString;
class MutableAttributedString;
} // namespace platform

namespace ondrix {

class GenericSectionStyleSheet;
class Section;

/// Converts between a note and its editor text: one view paragraph per note
/// paragraph, carrying the paragraph's identity, priority and style as
/// attributes.
///
/// The full transformer, with its chains of attribute and cluster
/// transformers, comes with the rich-text transformers. Until it is
/// installed with `setGenericFactory`, `makeGeneric` hands out
/// `PlainTextSectionTransformer`, which keeps content, inline metadata and
/// paragraph styles but does no styling.
class SectionTransformer {
public:
    virtual ~SectionTransformer();

    /// The existing note with the paragraphs the text describes (styles,
    /// tags, people, attachments and content with its inline metadata),
    /// assigned through the note's paragraph setter so that they carry its
    /// identifiers. Paragraphs that are new or changed against the existing
    /// note are added to `editedParagraphIdentifiers` when it is given.
    [[nodiscard]] virtual Section transformFromView(const platform::AttributedString &viewString,
                                                    const Section &existingSection,
                                                    QSet<QString> *editedParagraphIdentifiers) = 0;

    /// Writes the note as editor text into `viewAttributedString`. Without
    /// `changedParagraphIdentifiers` every paragraph is written; with them,
    /// at least those paragraphs.
    virtual void transformToView(const Section &section, platform::MutableAttributedString &viewAttributedString,
                                 const QSet<QString> *changedParagraphIdentifiers) = 0;

    using Factory = std::function<std::unique_ptr<SectionTransformer>(std::shared_ptr<GenericSectionStyleSheet>)>;

    /// A transformer over the given style sheet with the default transformer
    /// chains and a fresh transformation context.
    [[nodiscard]] static std::unique_ptr<SectionTransformer> makeGeneric(
        std::shared_ptr<GenericSectionStyleSheet> sectionStyleSheet);
    /// Replaces what `makeGeneric` makes (thread-safe); an empty factory
    /// restores the plain-text transformer.
    static void setGenericFactory(Factory factory);

protected:
    SectionTransformer() = default;
    SectionTransformer(const SectionTransformer &) = default;
    SectionTransformer &operator=(const SectionTransformer &) = default;
};

/// The stand-in transformer: each text paragraph (without its terminator)
/// becomes one note paragraph whose content is that text with its
/// attributes, less the paragraph attributes this transformer writes. The
/// paragraph keeps the identifier its `paragraphIdentifier` metadata names
/// (the existing paragraph when the note has it; a repeated identifier gets
/// a fresh one), takes its style from the first paragraph-style attribute,
/// its tags, people and attachments from the text's metadata (existing
/// records are kept), and its place as priority.
class PlainTextSectionTransformer final : public SectionTransformer {
public:
    PlainTextSectionTransformer() = default;

    [[nodiscard]] Section transformFromView(const platform::AttributedString &viewString,
                                            const Section &existingSection,
                                            QSet<QString> *editedParagraphIdentifiers) override;
    /// Always rewrites the whole text.
    void transformToView(const Section &section, platform::MutableAttributedString &viewAttributedString,
                         const QSet<QString> *changedParagraphIdentifiers) override;
};

} // namespace ondrix
