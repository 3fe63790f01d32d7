#pragma once
#include "OndrixNoteTextExport.h"
#include <QByteArray>
#include <QList>
#include "Tables/CopiedCells/CellContent.h"
#include "Tables/TableDimensions.h"

namespace ondrix {

/// Cells copied out of a table: what travels on the pasteboard under the
/// table-cells type, as JSON. Never empty, always row-major, every location
/// non-negative and distinct, and the block they span no larger than a
/// table may be (`TableWidgetModel::maximumCellCount`).
class ONDRIX_NOTE_TEXT_EXPORT CopiedCells {
public:
    /// The pasteboard type of the JSON form.
    static QString pasteboardType() { return QStringLiteral("com.tarvelo.ondrix.tableCells"); }

    /// Sorts the contents; throws CopiedCellsError.
    explicit CopiedCells(QList<CellContent> cellContents);

    /// The JSON form: {"cellContents": [{"location", "textData", "cellAlignment"}]}.
    [[nodiscard]] QByteArray encoded() const;
    /// Reads the JSON form. Throws DecodingError for malformed JSON,
    /// CellContentError for a text that is no attributed-string archive and
    /// CopiedCellsError for a list that makes no block of cells.
    [[nodiscard]] static CopiedCells decoded(const QByteArray &data);

    [[nodiscard]] const QList<CellContent> &cellContents() const { return m_cellContents; }
    [[nodiscard]] QList<TableCellLocation> locations() const;
    [[nodiscard]] const CellContent &topLeftCellContent() const { return m_cellContents.first(); }
    [[nodiscard]] const CellContent &bottomRightCellContent() const { return m_cellContents.last(); }
    /// First and one past the last row: from the top-left content's row to
    /// the bottom-right content's row + 1.
    [[nodiscard]] std::pair<qint64, qint64> rowRange() const;
    [[nodiscard]] std::pair<qint64, qint64> columnRange() const;

    /// The same cells whose texts carry fresh identifiers.
    [[nodiscard]] CopiedCells reidentified() const;
    /// The cells moved so that the block they span starts at the origin.
    /// Throws CopiedCellsError (tooLarge) when that would leave the locations
    /// a table can have.
    [[nodiscard]] CopiedCells shifted(TableCellLocation withNewTopLeftOrigin) const;
    /// The shape a table needs to hold the cells, never smaller than the given one.
    [[nodiscard]] TableDimensions tableDimensionsToFit(const TableDimensions &fromExisting) const;
    /// The cells as text for other applications: cells separated by a tab
    /// (two line breaks when any cell holds a newline), rows by a line break.
    [[nodiscard]] platform::AttributedString richText() const;

    friend bool operator==(const CopiedCells &, const CopiedCells &) = default;

private:
    QList<CellContent> m_cellContents;
};

} // namespace ondrix
