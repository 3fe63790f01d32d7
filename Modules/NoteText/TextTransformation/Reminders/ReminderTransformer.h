#pragma once
#include "OndrixNoteTextExport.h"
#include "TextTransformation/Transformers/ParagraphAttributeTransformer.h"

namespace ondrix {

/// Reminders in note text. A typed action ("\reminder", "\remind", with an
/// optional due date, all-day switch, title and list) becomes a new reminder:
/// reported in the context's results, scheduled when the pass asks for it,
/// and left in the text as the word "reminder" carrying its metadata. The
/// editor shows that word as the style sheet's reminder icon.
class ONDRIX_NOTE_TEXT_EXPORT ReminderTransformer : public ParagraphAttributeTransformer {
public:
    using ParagraphAttributeTransformer::ParagraphAttributeTransformer;

    /// The name of the shared preference "createAllDayReminders", read
    /// through the transform context.
    [[nodiscard]] static const QString &createAllDayReminders();

    void transformToView(platform::MutableAttributedString &text, const ParagraphStyle &paragraphStyle,
                         std::span<const Paragraph> precedingParagraphs) override;
    void transformFromView(platform::MutableAttributedString &text, ParagraphStyle &paragraphStyle) override;
    /// Typed reminder actions to reminders, from the last to the first.
    virtual void replaceMarkdownMatches(platform::MutableAttributedString &in);
};

} // namespace ondrix
