#pragma once
#include "OndrixNoteTextExport.h"
#include <QList>
#include <QtGlobal>
#include <optional>
#include "Tables/TableCellLocation.h"

namespace ondrix {

/// The shape of a table.
struct ONDRIX_NOTE_TEXT_EXPORT TableDimensions {
    qint64 numberOfRows = 2;
    qint64 numberOfColumns = 2;

    /// (rows − 1, columns − 1); −1 on an axis without entries.
    [[nodiscard]] TableCellLocation lastLocation() const { return {numberOfRows - 1, numberOfColumns - 1}; }
    /// Every location, row by row, left to right.
    [[nodiscard]] QList<TableCellLocation> allLocations() const;
    /// Inside the table (locations are never negative).
    [[nodiscard]] bool contains(const TableCellLocation &location) const {
        return location.row < numberOfRows && location.column < numberOfColumns;
    }
    /// Reading order, wrapping from the end of one row to the next.
    [[nodiscard]] std::optional<TableCellLocation> locationPreceding(const TableCellLocation &location) const;
    [[nodiscard]] std::optional<TableCellLocation> locationFollowing(const TableCellLocation &location) const;
    [[nodiscard]] std::optional<TableCellLocation> locationAbove(const TableCellLocation &location) const;
    [[nodiscard]] std::optional<TableCellLocation> locationBelow(const TableCellLocation &location) const;

    friend bool operator==(const TableDimensions &, const TableDimensions &) = default;
    friend size_t qHash(const TableDimensions &dimensions, size_t seed = 0) noexcept {
        return qHashMulti(seed, dimensions.numberOfRows, dimensions.numberOfColumns);
    }
};

} // namespace ondrix
