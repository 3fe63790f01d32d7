/*
 * Pairs a copied cell's text and alignment with its location and gives the pair an ordering, an
 * equality and a hash. CopiedCells sorts by the ordering here to reach its row-major list. The
 * fields are set once in the constructor and have no setters, so moving a cell means building a
 * new CellContent.
 */
#pragma once
#include "OndrixNoteTextExport.h"
#include "Models/TableTextAlignment.h"
#include "Platform/Values/AttributedString.h"
#include "Tables/TableCellLocation.h"

namespace ondrix {

/// One copied cell: where it was, its text and its alignment. Ordered
/// row-major by location; hashed by location only.
class ONDRIX_NOTE_TEXT_EXPORT CellContent {
public:
    CellContent(TableCellLocation location, const platform::AttributedString &text, TableTextAlignment cellAlignment)
        : m_location(location), m_text(text), m_cellAlignment(cellAlignment) {}

    [[nodiscard]] TableCellLocation location() const { return m_location; }
    [[nodiscard]] const platform::AttributedString &text() const { return m_text; }
    [[nodiscard]] TableTextAlignment cellAlignment() const { return m_cellAlignment; }

    friend bool operator==(const CellContent &a, const CellContent &b) {
        return a.m_location == b.m_location && a.m_cellAlignment == b.m_cellAlignment && a.m_text == b.m_text;
    }
    // Looks at the location alone, while equality compares text and alignment too. Two contents at
    // one location can therefore be unequal with neither sorting before the other.
    friend bool operator<(const CellContent &a, const CellContent &b) { return a.m_location < b.m_location; }

private:
    TableCellLocation m_location;
    platform::AttributedString m_text;
    TableTextAlignment m_cellAlignment;
};

// Equal contents have equal locations and so equal hashes, as a hash container requires.
inline size_t qHash(const CellContent &content, size_t seed = 0) noexcept {
    return qHash(content.location(), seed);
}

} // namespace ondrix
