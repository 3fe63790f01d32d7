/*
 * Turns a note into a list of short strings, one for each paragraph in order, so that tests can
 * compare style and text in one step and get readable failures. The note's title isn't included
 * and has to be checked separately.
 */
#pragma once
#include <QStringList>
#include "Models/Paragraph.h"
#include "Platform/Values/AttributedString.h"
#include "Models/ParagraphStyle.h"
#include "Models/Section.h"

namespace markdowntests {

/// One word per paragraph: its style, a colon and its text ("body:a",
/// "h2:b", "code:c", "bullet1:d", "number0:e", "todo0:f", "done0:g").
inline QStringList described(const ondrix::Section &section) {
    using namespace ondrix;
    QStringList lines;
    for (const Paragraph &paragraph : section.paragraphs()) {
        const ParagraphStyle style = paragraph.paragraphStyle();
        QString name;
        // There is no default branch: a style not handled here would leave the name empty and give
        // ":text".
        switch (style.styleCase()) {
        // An indented body paragraph is called "quote"; a missing indentation counts as 0. The
        // depth itself isn't shown.
        case ParagraphStyle::Case::body: name = style.indentationLevel().value_or(0) ? QStringLiteral("quote") : QStringLiteral("body"); break;
        case ParagraphStyle::Case::heading: name = QStringLiteral("h%1").arg(rawValue(*style.headingLevel())); break;
        case ParagraphStyle::Case::preformatted: name = QStringLiteral("code"); break;
        case ParagraphStyle::Case::list:
            name = (style.listProperties()->listStyle == ListStyle::numbered ? QStringLiteral("number") : QStringLiteral("bullet")) +
                   QString::number(style.listProperties()->level);
            break;
        case ParagraphStyle::Case::checklist:
            name = (style.checklistProperties()->isChecked ? QStringLiteral("done") : QStringLiteral("todo")) +
                   QString::number(style.checklistProperties()->indentationLevel);
            break;
        }
        lines.append(name + QLatin1Char(':') + paragraph.contentText().string());
    }
    return lines;
}

} // namespace markdowntests
