/*
 * Holds the rules for a block of copied cells and the operations that derive new blocks, table
 * shapes and plain text from it. The constructor checks and sorts the list, and the other methods
 * lean on that: they take the list as non-empty and row-major without testing again. Reidentifying
 * and shifting build a new list and pass it through the same constructor, so their results obey
 * the same rules and the source block stays unchanged.
 */
#include "Tables/CopiedCells/CopiedCells.h"

#include <QSet>
#include <algorithm>
#include "Tables/CopiedCells/CopiedCellsError.h"
#include "Tables/TableWidgetModel.h"
#include "TextTransformation/ReidentifiableText.h"

namespace ondrix {

namespace {

/// The smallest block of locations holding every content.
struct CopiedCellsBounds {
    qint64 minimumRow = 0;
    qint64 minimumColumn = 0;
    qint64 maximumRow = 0;
    qint64 maximumColumn = 0;
};

// Needs a non-empty list, since it starts from the first content. Row-major order says nothing
// about the outermost columns, so every content is visited: cells at (0, 4) and (1, 1) span
// columns 1 to 4.
CopiedCellsBounds copiedCellsBounds(const QList<CellContent> &contents) {
    CopiedCellsBounds bounds{contents.first().location().row, contents.first().location().column,
                             contents.first().location().row, contents.first().location().column};
    for (const CellContent &content : contents) {
        bounds.minimumRow = std::min(bounds.minimumRow, content.location().row);
        bounds.maximumRow = std::max(bounds.maximumRow, content.location().row);
        bounds.minimumColumn = std::min(bounds.minimumColumn, content.location().column);
        bounds.maximumColumn = std::max(bounds.maximumColumn, content.location().column);
    }
    return bounds;
}

/// Whether a table of the shape stays within the cap (and its arithmetic
/// within 64 bits).
bool copiedCellsShapeFits(qint64 rows, qint64 columns) {
    // Each side is held to the cap before the two are multiplied, so the product is formed only
    // from numbers already within it. Passing 1 for one side tests the other alone.
    return rows >= 0 && columns >= 0 && rows <= TableWidgetModel::maximumCellCount &&
           columns <= TableWidgetModel::maximumCellCount &&
           rows * columns <= TableWidgetModel::maximumCellCount;
}

} // namespace

CopiedCells::CopiedCells(QList<CellContent> cellContents) : m_cellContents(std::move(cellContents)) {
    // Must come first: the bounds computed below read the first content.
    if (m_cellContents.isEmpty())
        throw CopiedCellsError(CopiedCellsError::Case::noCellsFound);
    if (m_cellContents.size() > TableWidgetModel::maximumCellCount)
        throw CopiedCellsError(CopiedCellsError::Case::tooLarge);
    // Sorting puts equal locations next to each other, so the loop below finds duplicates by
    // comparing each content with the one before it.
    std::stable_sort(m_cellContents.begin(), m_cellContents.end());
    for (qsizetype index = 0; index < m_cellContents.size(); ++index) {
        const TableCellLocation location = m_cellContents.at(index).location();
        if (location.row < 0 || location.column < 0 ||
            (index > 0 && m_cellContents.at(index - 1).location() == location))
            throw CopiedCellsError(CopiedCellsError::Case::invalidLocation);
    }
    // Far-apart cells would make a paste build every cell between them.
    const CopiedCellsBounds bounds = copiedCellsBounds(m_cellContents);
    // The list size alone does not limit the span: two cells at (0, 0) and (999, 999) span 1000 *
    // 1000 = 1,000,000 locations.
    if (!copiedCellsShapeFits(bounds.maximumRow - bounds.minimumRow + 1, bounds.maximumColumn - bounds.minimumColumn + 1))
        throw CopiedCellsError(CopiedCellsError::Case::tooLarge);
}

QList<TableCellLocation> CopiedCells::locations() const {
    QList<TableCellLocation> locations;
    locations.reserve(m_cellContents.size());
    for (const CellContent &content : m_cellContents)
        locations.append(content.location());
    return locations;
}

std::pair<qint64, qint64> CopiedCells::rowRange() const {
    return {topLeftCellContent().location().row, bottomRightCellContent().location().row + 1};
}

std::pair<qint64, qint64> CopiedCells::columnRange() const {
    return {topLeftCellContent().location().column, bottomRightCellContent().location().column + 1};
}

CopiedCells CopiedCells::reidentified() const {
    QList<CellContent> contents;
    contents.reserve(m_cellContents.size());
    // The qualified call reaches the free function, which this method's own name would otherwise
    // hide. Locations and alignments are carried over unchanged.
    for (const CellContent &content : m_cellContents)
        contents.append(CellContent(content.location(), ondrix::reidentified(content.text(), true, false),
                                    content.cellAlignment()));
    return CopiedCells(std::move(contents));
}

CopiedCells CopiedCells::shifted(TableCellLocation withNewTopLeftOrigin) const {
    // By the block's corner rather than the first cell's location: the two
    // agree for a rectangle, and a ragged block from another writer cannot
    // land on negative locations.
    const CopiedCellsBounds bounds = copiedCellsBounds(m_cellContents);
    // Tests the far edge of each axis, counted from the table's origin, before any cell is moved.
    // A block in rows 2 to 3 moved to row 5 needs 5 + 3 - 2 + 1 = 7 rows. The full shape of a
    // target table is for the caller to test, as `paste` does.
    if (withNewTopLeftOrigin.row < 0 || withNewTopLeftOrigin.column < 0 ||
        !copiedCellsShapeFits(withNewTopLeftOrigin.row + bounds.maximumRow - bounds.minimumRow + 1, 1) ||
        !copiedCellsShapeFits(1, withNewTopLeftOrigin.column + bounds.maximumColumn - bounds.minimumColumn + 1))
        throw CopiedCellsError(CopiedCellsError::Case::tooLarge);
    QList<CellContent> contents;
    contents.reserve(m_cellContents.size());
    // Every cell moves by the same offset, so gaps and order survive. With the block's first row
    // at 2 and a new origin at row 5, a cell in row 3 lands in row 3 - 2 + 5 = 6.
    for (const CellContent &content : m_cellContents)
        contents.append(CellContent({content.location().row - bounds.minimumRow + withNewTopLeftOrigin.row,
                                     content.location().column - bounds.minimumColumn + withNewTopLeftOrigin.column},
                                    content.text(), content.cellAlignment()));
    return CopiedCells(std::move(contents));
}

TableDimensions CopiedCells::tableDimensionsToFit(const TableDimensions &fromExisting) const {
    const CopiedCellsBounds bounds = copiedCellsBounds(m_cellContents);
    // Counts from row and column 0, not from the block's corner: cells in rows 2 to 3 need 4 rows,
    // and a table that already has 6 keeps 6.
    return {std::max(bounds.maximumRow + 1, fromExisting.numberOfRows),
            std::max(bounds.maximumColumn + 1, fromExisting.numberOfColumns)};
}

platform::AttributedString CopiedCells::richText() const {
    const bool multiline = std::any_of(m_cellContents.cbegin(), m_cellContents.cend(), [](const CellContent &content) {
        return content.text().string().contains(QLatin1Char('\n'));
    });
    // One newline in any cell switches the separator for the whole block, as a tab could not show
    // where a multi-line cell ends.
    const QString separator = multiline ? QStringLiteral("\n\n") : QStringLiteral("\t");
    platform::MutableAttributedString text;
    qint64 row = 0;
    for (const CellContent &content : m_cellContents) {
        // A change of row adds one line break, however many rows lie between the two cells.
        if (content.location().row != row) {
            text.append(platform::AttributedString(QStringLiteral("\n")));
            row = content.location().row;
        }
        text.append(content.text());
        text.append(platform::AttributedString(separator));
    }
    return text;
}

} // namespace ondrix
