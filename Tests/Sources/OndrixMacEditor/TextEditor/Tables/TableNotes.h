#pragma once
// Notes holding one table, as the store keeps them: a paragraph per cell
// with the cell's table metadata and its stored line feed.
#include "Models/InlineMetadata.h"
#include "Models/InlineMetadataText.h"
#include "Models/Paragraph.h"
#include "Models/ParagraphStyle.h"
#include "Models/Section.h"
#include "Platform/Values/AttributedString.h"

namespace qttabletest {

using namespace ondrix;
using platform::AttributedString;
using platform::MutableAttributedString;
using platform::Range;

/// One stored cell paragraph: its text and the cell's stored line feed,
/// named "P" + the text.
inline Paragraph cellParagraph(const QString &text, qint64 row, qint64 column) {
    MutableAttributedString stored(text);
    MutableAttributedString newline(QStringLiteral("\n"));
    addInlineMetadata(newline, InlineMetadata::removedInView(), newline.wholeRange());
    stored.append(newline);
    const QString rowName = QStringLiteral("r%1").arg(row);
    const QString columnName = QStringLiteral("c%1").arg(column);
    addInlineMetadata(stored,
                      InlineMetadata::table({"TABLE", rowName + columnName, rowName, columnName, TableTextAlignment::left}),
                      stored.wholeRange());
    Paragraph paragraph = Paragraph::withText(stored, ParagraphStyle());
    paragraph.setIdentifier(QStringLiteral("P") + text);
    return paragraph;
}

/// Note "N1": "Before", a table of the given cell texts (rows of columns), "After".
inline Section tableNote(const QList<QStringList> &rows) {
    QList<Paragraph> paragraphs;
    Paragraph before = Paragraph::withText(AttributedString(QStringLiteral("Before")), ParagraphStyle());
    before.setIdentifier(QStringLiteral("PBefore"));
    paragraphs.append(before);
    for (qsizetype row = 0; row < rows.size(); ++row)
        for (qsizetype column = 0; column < rows.at(row).size(); ++column)
            paragraphs.append(cellParagraph(rows.at(row).at(column), row, column));
    Paragraph after = Paragraph::withText(AttributedString(QStringLiteral("After")), ParagraphStyle());
    after.setIdentifier(QStringLiteral("PAfter"));
    paragraphs.append(after);
    for (qsizetype index = 0; index < paragraphs.size(); ++index)
        paragraphs[index].setPriority(float(index));
    Section section;
    section.setIdentifier(QStringLiteral("N1"));
    section.setStoreIdentifier(QStringLiteral("S1"));
    section.setParagraphs(paragraphs);
    return section;
}

} // namespace qttabletest
