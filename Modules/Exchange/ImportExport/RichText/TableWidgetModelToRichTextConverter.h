#pragma once
#include "OndrixExchangeExport.h"
#include <QString>
#include <memory>

namespace platform {
class AttributedString;
}

namespace ondrix {

class SectionStyleSheet;
class TableWidgetModel;

/// A table as rich text: its cells' own texts laid out as the cells of a
/// text table, each column `columnWidth` points wide. The layout comes from
/// HTML generated for the table and read back, so every cell takes the
/// paragraph style an HTML cell gets; its text keeps its own fonts and
/// inline styles.
class ONDRIX_EXCHANGE_EXPORT TableWidgetModelToRichTextConverter {
public:
    TableWidgetModelToRichTextConverter(int columnWidth, std::shared_ptr<SectionStyleSheet> styleSheet);

    [[nodiscard]] int columnWidth() const { return m_columnWidth; }
    [[nodiscard]] const std::shared_ptr<SectionStyleSheet> &styleSheet() const { return m_styleSheet; }

    /// Needs a cell model at every location inside the table's dimensions;
    /// a placeholder whose cell is missing keeps its text.
    [[nodiscard]] platform::AttributedString convert(const TableWidgetModel &model) const;
    /// The generated document: the fixed head, one row per table row with a
    /// placeholder cell per column, and the tail.
    [[nodiscard]] QString html(const TableWidgetModel &model) const;

    /// "ONDRIX_CELL_TEXT_PLACEHOLDER_", then the row, "_" and the column.
    [[nodiscard]] static QString cellPlaceholder(qint64 row, qint64 column);
    /// The 408 characters that open the document.
    [[nodiscard]] static QString htmlHead();

private:
    int m_columnWidth;
    std::shared_ptr<SectionStyleSheet> m_styleSheet;
};

} // namespace ondrix
