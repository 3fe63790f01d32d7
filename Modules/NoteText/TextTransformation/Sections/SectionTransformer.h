#pragma once
#include "OndrixNoteTextExport.h"
#include <QList>
#include <QSet>
#include <QString>
#include <QVariantMap>
#include <memory>
#include <optional>
#include <utility>
#include "Platform/Core/Range.h"

namespace platform {
class AttributedString;
class MutableAttributedString;
struct ParagraphRange;
} // namespace platform

namespace ondrix {

class Paragraph;
class ParagraphAttributeTransformer;
class ParagraphClusterWidgetTransformer;
class ParagraphTransformer;
class Section;
class SectionStyleSheet;
class TransformContext;

/// Converts between a note and its editor text ("view text"): one view
/// paragraph per note paragraph, in note order, each the paragraph
/// transformer's text for it, carrying the paragraph's identifier as inline
/// metadata. Every paragraph but the last ends in one line feed; the line
/// separator U+2028 breaks a line inside a paragraph.
///
/// Towards the editor the view text is brought up to date in place, and a
/// refresh rebuilds only the paragraphs that changed, so the editor keeps the
/// text objects and layout of all others. Back towards the note, paragraphs
/// the editor did not touch are taken over from the stored note without being
/// read again.
///
/// One instance belongs to one thread at a time: it carries the context of
/// its passes and writes its style sheet into the transformers it was given.
class ONDRIX_NOTE_TEXT_EXPORT SectionTransformer {
public:
    using AttributeTransformers = QList<std::shared_ptr<ParagraphAttributeTransformer>>;
    using ClusterTransformers = QList<std::shared_ptr<ParagraphClusterWidgetTransformer>>;

    /// Without attribute transformers the default chain is used, made anew
    /// for every pass; without cluster transformers, the default ones.
    explicit SectionTransformer(std::shared_ptr<SectionStyleSheet> sectionStyleSheet,
                                std::optional<AttributeTransformers> attributeTransformers = std::nullopt,
                                std::optional<ClusterTransformers> clusterTransformers = std::nullopt);
    SectionTransformer(const SectionTransformer &) = delete;
    SectionTransformer &operator=(const SectionTransformer &) = delete;
    virtual ~SectionTransformer();

    [[nodiscard]] const std::shared_ptr<SectionStyleSheet> &sectionStyleSheet() const { return m_sectionStyleSheet; }
    [[nodiscard]] const std::optional<AttributeTransformers> &attributeTransformers() const {
        return m_attributeTransformers;
    }
    [[nodiscard]] const std::optional<ClusterTransformers> &clusterTransformers() const { return m_clusterTransformers; }

    /// The context of reading back: set its flags before
    /// `transformFromView` and read its results after it.
    [[nodiscard]] virtual const std::shared_ptr<TransformContext> &transformContext() const { return m_transformContext; }
    virtual void setTransformContext(std::shared_ptr<TransformContext> transformContext);

    /// The characters that end a paragraph: the newlines (U+000A to U+000D,
    /// U+0085, U+2029) without the line separator U+2028.
    [[nodiscard]] virtual const QSet<char32_t> &newParagraphCharacters();
    virtual void setNewParagraphCharacters(const QSet<char32_t> &characters);

    /// Brings `viewAttributedString` into agreement with the note, in place.
    /// Without a changed set every paragraph's text is rebuilt; with one,
    /// only the paragraphs it names (together with the attachment runs and
    /// numbered lists around them) and those missing from the view.
    /// Unidentified, repeated, out-of-place and surplus view paragraphs are
    /// removed.
    virtual void transformToView(const Section &section, platform::MutableAttributedString &viewAttributedString,
                                 const std::optional<QSet<QString>> &changedParagraphIdentifiers);

    /// `existingSection` with the paragraphs the view text describes. With
    /// an edited set, a view paragraph that is not in it and that the stored
    /// note holds is taken over unread; on return the set has grown by every
    /// paragraph read back or renumbered. Identifiers stay unique.
    [[nodiscard]] virtual Section transformFromView(const platform::AttributedString &viewString,
                                                    const Section &existingSection,
                                                    std::optional<QSet<QString>> &editedParagraphIdentifiers);
    /// The same without an edited set: every paragraph is read back.
    [[nodiscard]] Section transformFromView(const platform::AttributedString &viewString,
                                            const Section &existingSection);

    /// `transformFromView` with an edited set, for a view that showed
    /// `existingSection` exactly and has changed since only within
    /// `changedRange`: only the paragraphs there are looked at, and the rest
    /// are taken over from the note by their place. None (and nothing done)
    /// when the view is not so, or holds objects a paragraph is shown as.
    /// `possiblyMarked` names the paragraphs of the note that may still carry
    /// selection marks (none: any may), which a paragraph loses when taken over.
    [[nodiscard]] std::optional<Section> transformFromViewAround(const platform::AttributedString &viewString,
                                                                 const Section &existingSection,
                                                                 QSet<QString> &editedParagraphIdentifiers,
                                                                 platform::Range changedRange,
                                                                 const std::optional<QSet<QString>> &possiblyMarked);
    /// `transformToView` with a changed set, for a view that showed the note
    /// exactly but for the paragraphs within `changedRange`, and a note that
    /// changed only there: only those paragraphs are brought up to date,
    /// with the items of a list right after them (their numbers may move).
    /// With `shownParagraphs`, the note the view showed, the paragraphs after
    /// the changes may have changed their places too (an insertion moves
    /// all behind it): the place is set where the view shows them.
    /// False (and the view untouched) when the view or the changes are not
    /// so, or when the pictures around them could change.
    [[nodiscard]] bool transformToViewAround(const Section &section, platform::MutableAttributedString &viewAttributedString,
                                             const QSet<QString> &changedParagraphIdentifiers,
                                             platform::Range changedRange,
                                             const QList<Paragraph> *shownParagraphs = nullptr);

    /// Canonical view text: any attributed text read back into a note and
    /// written out again.
    [[nodiscard]] platform::AttributedString normalized(const platform::AttributedString &viewText);
    /// The attributes a run with the given attributes ends up with once it
    /// has been through both directions. When the transformers shrink the
    /// sample text to nothing, the given attributes.
    [[nodiscard]] QVariantMap fullyStyledAttributes(const QVariantMap &partialAttributes);

protected:
    /// The attribute transformers of one pass: the given ones now using this
    /// style sheet, else a new default chain.
    [[nodiscard]] AttributeTransformers attributeTransformersForPass();
    /// The cluster transformers of one pass, sharing this transformer's context.
    [[nodiscard]] ClusterTransformers clusterTransformersForPass();

private:
    struct ViewReading;
    /// The note's paragraphs a view shows at whole paragraphs around edits,
    /// and behind them.
    struct AroundWindow {
        /// The paragraphs shown at the edits: from `begin` up to `end`.
        qsizetype begin = 0;
        qsizetype end = 0;
        /// Where the paragraphs shown behind the edits end: the note's end,
        /// or its last paragraph when that is empty, which has no line of its
        /// own (a view ending in a line feed has no paragraph after it).
        qsizetype shownEnd = 0;
    };
    /// Where the paragraphs of `paragraphs` that the view shows at `around`
    /// (whole paragraphs) begin and end, found by the paragraphs the view
    /// shows right before and after it; none when those are not the note's.
    [[nodiscard]] static std::optional<AroundWindow>
    windowAround(const platform::AttributedString &view, platform::Range around, const QList<Paragraph> &paragraphs);
    /// The view text of the paragraph at `index`, with its terminator unless it is the last.
    [[nodiscard]] platform::MutableAttributedString builtParagraph(ParagraphTransformer &paragraphTransformer,
                                                                  const QList<Paragraph> &paragraphs, qsizetype index);
    /// Reads the view paragraphs at `ranges` of `view` into `reading`.
    void readViewParagraphs(ViewReading &reading, const platform::AttributedString &view,
                            const QList<platform::ParagraphRange> &ranges);
    /// Stamps, numbers and stores the paragraphs read into a copy of `existingSection`.
    [[nodiscard]] Section finishReading(QList<Paragraph> &paragraphs, const Section &existingSection,
                                        QSet<QString> *editedParagraphIdentifiers, const QSet<QString> &reread);

    std::shared_ptr<SectionStyleSheet> m_sectionStyleSheet;
    std::shared_ptr<TransformContext> m_transformContext;
    std::optional<ClusterTransformers> m_clusterTransformers;
    std::optional<AttributeTransformers> m_attributeTransformers;
    std::optional<QSet<char32_t>> m_newParagraphCharacters;
};

/// The note paragraphs a range of view text holds, read back as parts of a
/// new note.
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT QList<Paragraph> paragraphs(const platform::AttributedString &viewText, platform::Range in,
                                          SectionTransformer &using_);

} // namespace ondrix
