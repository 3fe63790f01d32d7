#pragma once
#include "OndrixNoteTextExport.h"
#include <QList>
#include <functional>
#include "TextTransformation/Links/LinkDetector.h"
#include "TextTransformation/Transformers/ParagraphAttributeTransformer.h"

namespace ondrix {

/// Links in note text: a run carrying link metadata. Towards the editor the
/// style sheet shows it as a link; back towards the note a link the text
/// view detected becomes link metadata, a removed view link loses it, and
/// typed Markdown links ("[label](url)") become the label carrying the link.
/// Markdown links are converted even when other typed markup is not.
class ONDRIX_NOTE_TEXT_EXPORT LinkTransformer : public ParagraphAttributeTransformer {
public:
    using ParagraphAttributeTransformer::ParagraphAttributeTransformer;

    /// "\[\s*([^\[\]]+?)\s*\]\(([^\)]+)\)".
    [[nodiscard]] static const QString &markdownPattern();

    void transformToView(platform::MutableAttributedString &text, const ParagraphStyle &paragraphStyle,
                         std::span<const Paragraph> precedingParagraphs) override;
    void transformFromView(platform::MutableAttributedString &text, ParagraphStyle &paragraphStyle) override;
    /// Stored link metadata from the view's links.
    virtual void convertViewLinks(platform::MutableAttributedString &in);

private:
    void replaceMarkdownMatches(platform::MutableAttributedString &in);
};

// Link detection over attributed text. Text that already is a link, lies in
// a preformatted paragraph or is fixed-width is left alone.

/// Marks every detected link with the platform's link attribute (the URL
/// text) and returns their ranges in text order.
ONDRIX_NOTE_TEXT_EXPORT QList<platform::Range> detectLinks(platform::MutableAttributedString &text);
/// Marks the phone numbers of the current locale's region as "tel:" links
/// and returns their ranges in text order; a number written with spaces
/// makes no URL and is not marked.
ONDRIX_NOTE_TEXT_EXPORT QList<platform::Range> detectPhoneNumbers(platform::MutableAttributedString &text);
/// Hands every detected link outside the excluded attributes to the
/// handler; whether it handed any.
ONDRIX_NOTE_TEXT_EXPORT bool detect(platform::MutableAttributedString &text, const std::function<void(const DetectedLink &)> &handlingDetectionWith);

} // namespace ondrix
