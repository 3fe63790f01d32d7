/*
 * Keeps a cell's text normalised by passing it through `tableCellText` wherever the text or
 * alignment is set.
 */
#include "Tables/TableCellModel.h"

#include "Tables/TableCellText.h"

namespace ondrix {

TableCellModel::TableCellModel(QString identifier, QString tableIdentifier, QString rowIdentifier,
                               QString columnIdentifier, TableTextAlignment cellAlignment, TableCellLocation location,
                               const platform::AttributedString &text)
    : m_identifier(std::move(identifier)), m_tableIdentifier(std::move(tableIdentifier)),
      m_rowIdentifier(std::move(rowIdentifier)), m_columnIdentifier(std::move(columnIdentifier)),
      m_cellAlignment(cellAlignment), m_location(location), m_normalizedText(tableCellText(text, cellAlignment)) {}

// The alignment is part of the stored text as well, so both change together. The text already held
// serves as input, since the one first given is not kept.
void TableCellModel::setCellAlignment(TableTextAlignment alignment) {
    if (alignment == m_cellAlignment)
        return;
    m_cellAlignment = alignment;
    m_normalizedText = tableCellText(m_normalizedText, alignment);
}

void TableCellModel::setText(const platform::AttributedString &text) {
    // Uses the cell's current alignment, so new text cannot change it.
    m_normalizedText = tableCellText(text, m_cellAlignment);
}

} // namespace ondrix
