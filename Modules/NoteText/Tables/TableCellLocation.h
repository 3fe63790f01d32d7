/*
 * Gives cell positions a total order and a matching hash, so they can be sorted and used as keys.
 * The other three comparisons derive from `<`, so a change to the order belongs there alone.
 */
#pragma once
#include "OndrixNoteTextExport.h"
#include <QHashFunctions>
#include <QtGlobal>

namespace ondrix {

/// The place of a cell: zero-based row and column. Ordered row-major.
struct ONDRIX_NOTE_TEXT_EXPORT TableCellLocation {
    qint64 row = 0;
    qint64 column = 0;

    friend bool operator==(const TableCellLocation &, const TableCellLocation &) = default;
    // The column counts only within one row: (0, 9) comes before (1, 0).
    friend bool operator<(const TableCellLocation &a, const TableCellLocation &b) {
        return a.row < b.row || (a.row == b.row && a.column < b.column);
    }
    friend bool operator>(const TableCellLocation &a, const TableCellLocation &b) { return b < a; }
    friend bool operator<=(const TableCellLocation &a, const TableCellLocation &b) { return !(b < a); }
    friend bool operator>=(const TableCellLocation &a, const TableCellLocation &b) { return !(a < b); }
    friend size_t qHash(const TableCellLocation &location, size_t seed = 0) noexcept {
        return qHashMulti(seed, location.row, location.column);
    }
};

} // namespace ondrix
