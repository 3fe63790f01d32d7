/*
 * Builds one list of sections on the first call and hands out a reference to it from then on. The
 * styles come from a random generator with a constant seed, while titles and texts depend only on
 * running numbers. The order and number of random draws therefore decide the data: one more draw
 * shifts the styles that follow.
 */
#pragma once
// The 2,000 generated notes the export benchmarks share: headings, lists,
// checklists, code, bold words and a link in every paragraph, the same
// notes in every run.
#include <QList>
#include <QRandomGenerator>
#include "Models/InlineMetadata.h"
#include "Models/InlineStyle.h"
#include "Models/Paragraph.h"
#include "Models/ParagraphStyle.h"
#include "Models/Section.h"
#include "Platform/Values/AttributedString.h"

namespace exportbenchmarks {

inline ondrix::Paragraph generatedParagraph(QRandomGenerator &random, int index) {
    platform::MutableAttributedString text(QStringLiteral("Item %1 with some bold words, a link and plain text after it").arg(index));
    // Both ranges are fixed offsets that do not overlap, so the text must stay longer than 32
    // characters.
    text.addAttribute(ondrix::rawValue(ondrix::InlineStyle::bold), true, platform::Range(10, 14));
    const orvex::StringAttribute link = ondrix::InlineMetadata::link(QStringLiteral("https://example.org/%1").arg(index)).stringAttributeValue();
    text.addAttribute(link.key(), link.value(), platform::Range(28, 4));
    ondrix::ParagraphStyle style;
    // Draws 0 to 4 pick a special style and 5 keeps the default one. Cases 1 to 3 draw a second
    // number, 0 or 1.
    switch (random.bounded(6)) {
    case 0: style = ondrix::ParagraphStyle::heading(ondrix::HeadingLevel::heading2); break;
    case 1: style = ondrix::ParagraphStyle::list(ondrix::ListStyle::numbered, random.bounded(2)); break;
    case 2: style = ondrix::ParagraphStyle::list(ondrix::ListStyle::bulleted, random.bounded(2)); break;
    case 3: style = ondrix::ParagraphStyle::checklist(0, random.bounded(2) == 1); break;
    case 4: style = ondrix::ParagraphStyle::preformatted(ondrix::PreformattedContentType::text, 0); break;
    default: break;
    }
    return ondrix::Paragraph::withText(text, style);
}

inline const QList<ondrix::Section> &generatedNotes() {
    static const QList<ondrix::Section> notes = [] {
        QRandomGenerator random(43);
        QList<ondrix::Section> result;
        for (int index = 0; index < 2000; ++index) {
            ondrix::Section note;
            note.setTitle(QStringLiteral("Note %1").arg(index));
            QList<ondrix::Paragraph> paragraphs;
            // Line numbers restart in each note, so texts and links repeat from note to note:
            // 2,000 × 12 gives 24,000 paragraphs.
            for (int line = 0; line < 12; ++line)
                paragraphs.append(generatedParagraph(random, line));
            note.setParagraphs(paragraphs);
            result.append(note);
        }
        return result;
    }();
    return notes;
}

} // namespace exportbenchmarks
