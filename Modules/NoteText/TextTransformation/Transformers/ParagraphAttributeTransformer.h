#pragma once
#include "OndrixNoteTextExport.h"
#include <QList>
#include <QString>
#include <memory>
#include <span>
#include "Models/Paragraph.h"
#include "Platform/Core/Range.h"

namespace platform {
class AttributedString;
class MutableAttributedString;
} // namespace platform

namespace ondrix {

class Paragraph;
class ParagraphStyle;
class SectionStyleSheet;
class TransformContext;

/// The base of every per-feature transformer of note text. Towards the
/// editor a feature adds its styling, markers and tokens to one paragraph's
/// text; back towards the note it removes them again, recognises typed
/// markup and may decide the paragraph's style. The pipeline hands every
/// transformer the pass's context right before calling it.
///
/// Transformers keep no state between paragraphs besides the context, and
/// belong to one pass at a time.
class ONDRIX_NOTE_TEXT_EXPORT ParagraphAttributeTransformer {
public:
    explicit ParagraphAttributeTransformer(std::shared_ptr<SectionStyleSheet> sectionStyleSheet);
    ParagraphAttributeTransformer(const ParagraphAttributeTransformer &) = delete;
    ParagraphAttributeTransformer &operator=(const ParagraphAttributeTransformer &) = delete;
    virtual ~ParagraphAttributeTransformer();

    [[nodiscard]] const std::shared_ptr<SectionStyleSheet> &sectionStyleSheet() const { return m_sectionStyleSheet; }
    void setSectionStyleSheet(std::shared_ptr<SectionStyleSheet> sectionStyleSheet);
    [[nodiscard]] const std::shared_ptr<TransformContext> &transformContext() const { return m_transformContext; }
    void setTransformContext(std::shared_ptr<TransformContext> transformContext);

    /// Towards the editor; the paragraphs before this one in its note
    /// number list items. Does nothing here.
    virtual void transformToView(platform::MutableAttributedString &text, const ParagraphStyle &paragraphStyle,
                                 std::span<const Paragraph> precedingParagraphs);
    /// Towards the note; `paragraphStyle` starts as body text at level 0 and
    /// the paragraph-style transformers set it as they run. Does nothing here.
    virtual void transformFromView(platform::MutableAttributedString &text, ParagraphStyle &paragraphStyle);
    /// A paragraph in whose text any of these attributes occurs is not
    /// searched for typed markup: links (shown and stored), fixed-width text,
    /// tags, reminders, people, and paragraphs shown as widgets.
    [[nodiscard]] virtual QList<QString> markdownBlockingAttributeKeys() const;

protected:
    /// Whether typed markup in `range` may be converted: the pass parses
    /// markup, deleted no text, and no blocking attribute occurs in the range.
    [[nodiscard]] bool markdownMayBeConvertedIn(const platform::AttributedString &text, platform::Range range) const;
    /// The same without the flags, for a second look at a range just before
    /// it is converted.
    [[nodiscard]] bool noBlockingAttributeIn(const platform::AttributedString &text, platform::Range range) const;

private:
    std::shared_ptr<SectionStyleSheet> m_sectionStyleSheet;
    std::shared_ptr<TransformContext> m_transformContext;
};

} // namespace ondrix
