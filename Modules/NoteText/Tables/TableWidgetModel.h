#pragma once
#include "OndrixNoteTextExport.h"
#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>
#include <map>
#include <optional>
#include "Models/InlineStyle.h"
#include "Tables/TableCellModel.h"
#include "Tables/TableDimensions.h"
#include "Tables/TableWidgetDataError.h"
#include "TextTransformation/Widgets/TextViewWidgetModel.h"

namespace ondrix {

class CopiedCells;

/// A table as one value: its identity, shape and cells. The editor keeps it
/// as the widget data of the table's widget character (JSON, see
/// `attributeWidgetData()`).
class ONDRIX_NOTE_TEXT_EXPORT TableWidgetModel : public TextViewWidgetModel {
public:
    using CellModels = std::map<TableCellLocation, TableCellModel>;

    /// The most cells a table may have. Stored notes and widget data come
    /// from other devices and imports: a table beyond this stays as plain
    /// paragraphs and its widget data is refused, so that a few paragraphs
    /// cannot make the editor build millions of cells.
    static constexpr qint64 maximumCellCount = 10000;

    /// A new 2 × 2 table of empty left-aligned cells with new identifiers.
    TableWidgetModel();
    /// A table made of the given cells (see the operations below).
    TableWidgetModel(const QString &identifier, const QList<TableCellModel> &cellModels);
    /// The model in widget data; throws TableWidgetDataError.
    explicit TableWidgetModel(const QByteArray &attributeWidgetData);
    /// A new table (new widget, cell, row and column identifiers) just large
    /// enough for the copied cells, moved to the top-left corner, each with
    /// its copied alignment. The cell texts keep their paragraph identities:
    /// callers renew them first (`CopiedCells::reidentified()`).
    explicit TableWidgetModel(const CopiedCells &copiedCells);

    [[nodiscard]] QString widgetIdentifier() const override { return m_widgetIdentifier; }
    void setWidgetIdentifier(const QString &identifier) { m_widgetIdentifier = identifier; }
    [[nodiscard]] const TableDimensions &tableDimensions() const { return m_tableDimensions; }
    /// A different shape completes and prunes the cells.
    void setTableDimensions(const TableDimensions &dimensions);
    [[nodiscard]] const CellModels &cellModels() const { return m_cellModels; }

    /// {"value": the table}, compact JSON.
    [[nodiscard]] QByteArray attributeWidgetData() const override;
    /// Replaces the whole model by the one decoded; throws TableWidgetDataError.
    void setAttributeWidgetData(const QByteArray &data);
    /// The model in widget data; throws TableWidgetDataError.
    [[nodiscard]] static TableWidgetModel decodeAttributeWidgetData(const QByteArray &data);

    // Queries. The located ones need a cell at every location they read.
    [[nodiscard]] const TableCellModel &cellModel(const TableCellLocation &at) const;
    [[nodiscard]] std::optional<TableCellModel> cellModel(const QString &forIdentifier) const;
    [[nodiscard]] QList<TableCellModel> cellModels(qint64 inRow) const;
    [[nodiscard]] QList<TableCellModel> cellModelsInColumn(qint64 inColumn) const;
    /// The topmost cell's alignment; left for a column without cells.
    [[nodiscard]] TableTextAlignment alignment(qint64 forColumn) const;

    // Operations.
    /// Fills every location of the shape without a cell and drops cells outside it.
    void updateCells();
    void addRow(qint64 at);
    void addColumn(qint64 at);
    void deleteRows(qint64 startingAt, qint64 numberToDelete);
    void deleteColumns(qint64 startingAt, qint64 numberToDelete);
    void changeAlignment(qint64 ofColumn, TableTextAlignment to);
    /// Every cell takes its column's top cell's alignment.
    void normalizeCellAlignments();
    /// Writes the copied cells over the cells from `at` on, growing the table
    /// to hold them. Each target cell keeps its identity and alignment and
    /// takes the copied text aligned to it. Gives the cells as pasted (their
    /// locations in this table). Throws CopiedCellsError (tooLarge), changing
    /// nothing, when the table would grow beyond `maximumCellCount`.
    CopiedCells paste(const CopiedCells &copiedCells, const TableCellLocation &at);
    void updateCell(const TableCellLocation &at, const std::function<TableCellModel(const TableCellModel &)> &in);
    /// Whether the first character of the first non-empty cell carries the style.
    [[nodiscard]] bool isApplied(InlineStyle inlineStyle, const QList<TableCellLocation> &inCellsLocatedAt) const;
    /// Removes the style from every cell when applied, else adds it; true.
    bool toggle(InlineStyle inlineStyle, const QList<TableCellLocation> &inCellsLocatedAt);

    friend bool operator==(const TableWidgetModel &a, const TableWidgetModel &b) {
        return a.m_widgetIdentifier == b.m_widgetIdentifier && a.m_tableDimensions == b.m_tableDimensions &&
               a.m_cellModels == b.m_cellModels;
    }

private:
    struct Decoded {};
    TableWidgetModel(Decoded, QString identifier, TableDimensions dimensions, CellModels cells);
    void fillMissingCells();
    void pruneCells();
    void move(const std::function<std::optional<TableCellLocation>(const TableCellLocation &)> &to);

    QString m_widgetIdentifier;
    TableDimensions m_tableDimensions;
    CellModels m_cellModels;
};

} // namespace ondrix
