/*
 * Plain arithmetic on row and column counts: it lists the cells in row-major order and finds the
 * neighbour of a cell in reading order or vertically. A step that would leave the table gives
 * nullopt. The given location itself is not checked against the table, so callers should pass one
 * that lies inside it.
 */
#include "Tables/TableDimensions.h"

namespace ondrix {

QList<TableCellLocation> TableDimensions::allLocations() const {
    QList<TableCellLocation> locations;
    if (numberOfRows <= 0 || numberOfColumns <= 0)
        return locations;
    locations.reserve(qsizetype(numberOfRows * numberOfColumns));
    for (qint64 row = 0; row < numberOfRows; ++row)
        for (qint64 column = 0; column < numberOfColumns; ++column)
            locations.append({row, column});
    return locations;
}

std::optional<TableCellLocation> TableDimensions::locationPreceding(const TableCellLocation &location) const {
    // Column 0 wraps to the last column of the row above. With three columns, (1, 0) gives (0, 2),
    // while (0, 0) gives row -1 and so no location.
    const TableCellLocation result =
        location.column >= 1 ? TableCellLocation{location.row, location.column - 1}
                             : TableCellLocation{location.row - 1, numberOfColumns - 1};
    return result.row < 0 ? std::nullopt : std::optional(result);
}

std::optional<TableCellLocation> TableDimensions::locationFollowing(const TableCellLocation &location) const {
    // The last column wraps to the start of the next row. In a 2 by 2 table (0, 1) gives (1, 0),
    // while (1, 1) gives row 2, which is past the end.
    const TableCellLocation result = location.column < numberOfColumns - 1
                                         ? TableCellLocation{location.row, location.column + 1}
                                         : TableCellLocation{location.row + 1, 0};
    return result.row >= numberOfRows ? std::nullopt : std::optional(result);
}

std::optional<TableCellLocation> TableDimensions::locationAbove(const TableCellLocation &location) const {
    return location.row >= 1 ? std::optional(TableCellLocation{location.row - 1, location.column}) : std::nullopt;
}

std::optional<TableCellLocation> TableDimensions::locationBelow(const TableCellLocation &location) const {
    return location.row < numberOfRows - 1 ? std::optional(TableCellLocation{location.row + 1, location.column})
                                           : std::nullopt;
}

} // namespace ondrix
