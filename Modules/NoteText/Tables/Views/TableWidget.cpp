#include "Tables/Views/TableWidget.h"
#include "Models/InlineMetadataText.h"
#include "OrvexFoundation/Core/FatalError.h"
#include "Platform/Values/AttributedString.h"
#include "Tables/Views/TableGrid.h"
#include "Tables/Views/TableGridLayout.h"
#include "TextTransformation/Sections/SectionTransformer.h"

namespace ondrix {

namespace {

/// The model in widget data; a new default table for data that does not decode.
TableWidgetModel tableWidgetModelFromAttributes(const QVariantMap &attributes) {
    const QVariant data = attributes.value(WidgetAttributeName::widgetData);
    if (data.typeId() != QMetaType::QByteArray)
        return TableWidgetModel();
    try {
        return TableWidgetModel(data.toByteArray());
    } catch (const TableWidgetDataError &) {
        return TableWidgetModel();
    }
}

} // namespace

TableWidget::TableWidget(const QVariantMap &withAttributes)
    : TextViewWidget(withAttributes), m_model(tableWidgetModelFromAttributes(withAttributes)) {
    // The data assigned by the base initialiser equals the model now; the
    // grid, which that assignment would make, is made on first use instead.
    const QVariant data = withAttributes.value(WidgetAttributeName::widgetData);
    if (data.typeId() == QMetaType::QByteArray)
        m_encoder.adopt(data.toByteArray(), m_model);
}

TableWidget::~TableWidget() {
    if (m_grid)
        m_grid->setTableWidget(nullptr);
}

std::shared_ptr<SectionTransformer> TableWidget::sectionTransformer() const {
    if (const WidgetHostingTextView *host = widgetHostingTextView())
        if (std::shared_ptr<SectionTransformer> transformer = host->widgetSectionTransformer())
            return transformer;
    if (m_fallbackSectionTransformer)
        return m_fallbackSectionTransformer;
    orvex::fatalError(QStringLiteral("Could not get a section transformer"));
}

std::shared_ptr<SectionStyleSheet> TableWidget::sectionStyleSheet() const {
    return sectionTransformer()->sectionStyleSheet();
}

TableGrid &TableWidget::grid() {
    if (!m_grid) {
        m_grid = std::make_unique<TableGrid>(this);
        QRectF frame = m_grid->frame();
        frame.moveTopLeft(QPointF(5, 5));
        m_grid->setFrame(frame);
    }
    return *m_grid;
}

void TableWidget::setGrid(std::unique_ptr<TableGrid> grid) {
    m_grid = std::move(grid);
}

QByteArray TableWidget::widgetData() const {
    // A keystroke asks for the data of the same model more than once (the
    // host writes it, the widget compares) and changes one cell between.
    return m_encoder.encode(m_model);
}

void TableWidget::setWidgetData(const QByteArray &widgetData) {
    // The host usually hands back the very data the widget gave it.
    const QByteArray current = this->widgetData();
    const bool same = (widgetData.constData() == current.constData() && widgetData.size() == current.size()) ||
                      widgetData == current;
    if (!same) {
        try {
            m_model.setAttributeWidgetData(widgetData);
            m_encoder.adopt(widgetData, m_model);
        } catch (const TableWidgetDataError &) {
            // Data that does not decode leaves the table as it was.
        }
    }
    TableGrid &shown = grid();
    if (m_model == shown.model())
        return;
    shown.update(m_model);
    repairCellSelectionAndHighlight();
    updateButtons();
}

QRectF TableWidget::attachmentAreaInText(const QRectF &forLineFragment, const QRectF &, const std::optional<QVariantMap> &,
                                         const std::optional<QVariantMap> &) const {
    // The text system asks while laying out; the grid answers for the room.
    auto *self = const_cast<TableWidget *>(this);
    return QRectF(QPointF(0, 0), self->resizeGrid(forLineFragment.width()));
}

QSizeF TableWidget::resizeGrid(qreal toFitMaximumAttachmentWidth) {
    TableGrid &shown = grid();
    const TableGridLayout &layout = shown.cellLayout();
    const QList<qreal> columnWidths = layout.columnWidths();
    const QList<qreal> rowHeights = layout.rowHeights();
    const QRectF frame = shown.frame();
    shown.resize(QSizeF(toFitMaximumAttachmentWidth - 35, 10000));
    updateButtons();
    const QSizeF size = shown.frame().size();
    // The text system asks for the size at every layout of the table's line
    // and typing asks again; the lines are drawn anew only when they moved,
    // since drawing the table draws every cell over it.
    if (shown.frame() != frame || layout.columnWidths() != columnWidths || layout.rowHeights() != rowHeights)
        setNativeViewNeedsDisplay();
    return size;
}

bool TableWidget::canHandChangeToHost() const {
    return widgetHostingTextView() && associatedAttachment();
}

void TableWidget::handChangeToHost(const QSet<QString> &paragraphIdentifiers, bool reloadNeeded) {
    WidgetHostingTextView *host = widgetHostingTextView();
    const auto attachment = associatedAttachment();
    if (!host || !attachment)
        return;
    host->widgetDidChange(*this, attachment, paragraphIdentifiers, reloadNeeded);
}

void TableWidget::cellGridWasEdited(TableGrid &grid, const std::optional<QList<TableCellLocation>> &affectedCellLocations,
                                    bool reloadNeeded) {
    if (!canHandChangeToHost())
        return;
    // A keystroke changes one cell of a model that is otherwise the grid's:
    // only that cell is taken, not a copy of every cell.
    const TableWidgetModel &edited = grid.model();
    const bool takesCells = affectedCellLocations && m_model.widgetIdentifier() == edited.widgetIdentifier() &&
                            m_model.tableDimensions() == edited.tableDimensions() &&
                            m_model.cellModels().size() == edited.cellModels().size();
    if (takesCells) {
        for (const TableCellLocation &location : *affectedCellLocations) {
            const TableCellModel &cell = edited.cellModel(location);
            m_model.updateCell(location, [&cell](const TableCellModel &) { return cell; });
        }
    } else {
        m_model = edited;
    }
    const QList<TableCellLocation> affected =
        affectedCellLocations ? *affectedCellLocations : m_model.tableDimensions().allLocations();
    handChangeToHost(paragraphIdentifiers(affected), reloadNeeded);
}

QSet<QString> TableWidget::paragraphIdentifiers(const TableCellLocation &inCellAt) const {
    const TableCellModel &cell = m_model.cellModel(inCellAt);
    QSet<QString> identifiers;
    if (cell.emptyTextAttributes())
        identifiers.insert(cell.emptyTextAttributes()->paragraphIdentifier);
    enumerateInlineMetadata(cell.text(), InlineMetadata::AttributeKey::paragraphIdentifier, std::nullopt,
                            [&identifiers](platform::Range, const InlineMetadata &metadata) {
                                if (const auto identifier = metadata.paragraphIdentifierPayload())
                                    identifiers.insert(*identifier);
                            });
    return identifiers;
}

QSet<QString> TableWidget::paragraphIdentifiers(const QList<TableCellLocation> &inCellsAt) const {
    QSet<QString> identifiers;
    for (const TableCellLocation &location : inCellsAt)
        identifiers.unite(paragraphIdentifiers(location));
    return identifiers;
}

QSet<QString> TableWidget::paragraphIdentifiers(const QList<TableCellModel> &ofCells) const {
    QSet<QString> identifiers;
    for (const TableCellModel &cell : ofCells)
        identifiers.unite(paragraphIdentifiers(cell.location()));
    return identifiers;
}

QSet<QString> TableWidget::paragraphIdentifiersInRangeOfRows(qint64 startingAt, qint64 numberOfRows) const {
    QSet<QString> identifiers;
    for (qint64 row = startingAt; row < startingAt + numberOfRows; ++row)
        identifiers.unite(paragraphIdentifiers(m_model.cellModels(row)));
    return identifiers;
}

QSet<QString> TableWidget::paragraphIdentifiersInRangeOfColumns(qint64 startingAt, qint64 numberOfColumns) const {
    QSet<QString> identifiers;
    for (qint64 column = startingAt; column < startingAt + numberOfColumns; ++column)
        identifiers.unite(paragraphIdentifiers(m_model.cellModelsInColumn(column)));
    return identifiers;
}

QSet<QString> TableWidget::paragraphIdentifiersInRows(const QList<qint64> &at) const {
    QSet<QString> identifiers;
    for (const qint64 row : at)
        identifiers.unite(paragraphIdentifiersInRangeOfRows(row, 1));
    return identifiers;
}

QSet<QString> TableWidget::paragraphIdentifiersInColumns(const QList<qint64> &at) const {
    QSet<QString> identifiers;
    for (const qint64 column : at)
        identifiers.unite(paragraphIdentifiersInRangeOfColumns(column, 1));
    return identifiers;
}

QSet<QString> TableWidget::allParagraphIdentifiers() const {
    return paragraphIdentifiersInRangeOfRows(0, m_model.tableDimensions().numberOfRows);
}

} // namespace ondrix
