/*
 * Joins a cell's model to the text view that shows it, and handles the padding between the two.
 * The constructor gets the text view from the shared factory and links it back to the cell.
 * `setFrame` takes the padding off to place the text view, while `sizeThatFits` adds it back to
 * the measured text. Edits leave through the text view, which reports them to the grid.
 */
#include "Tables/Views/TableGridCell.h"
#include <algorithm>
#include "Models/InlineMetadataText.h"
#include "OrvexFoundation/Core/FatalError.h"
#include "Platform/TextStyles/TextAttributeName.h"
#include "Platform/TextStyles/TextParagraphStyle.h"
#include "Platform/Values/AttributedString.h"
#include "Tables/Views/TableCellTextView.h"
#include "Tables/Views/TableGrid.h"
#include "Tables/Views/TableWidget.h"
#include "Tables/TableWidgetFactory.h"
#include "TextTransformation/Sections/SectionTransformer.h"
#include "TextTransformation/StyleSheets/SectionStyleSheet.h"

namespace ondrix {

namespace {

/// The alignment of the first run with a paragraph style; none without one.
std::optional<platform::TextAlignment> tableGridCellFirstAlignment(const platform::AttributedString &text) {
    std::optional<platform::TextAlignment> alignment;
    text.enumerateAttribute(platform::TextAttributeName::paragraphStyle, text.wholeRange(), {},
                            [&](const QVariant &value, platform::Range, bool &stop) {
                                if (!value.isValid())
                                    return;
                                // The first valid value ends the search even when it has another
                                // type; the result is then no alignment.
                                stop = true;
                                if (value.metaType() == QMetaType::fromType<platform::TextParagraphStyle>())
                                    alignment = value.value<platform::TextParagraphStyle>().alignment;
                            });
    return alignment;
}

std::shared_ptr<TableCellTextView> tableGridCellMadeTextView() {
    const auto factory = TableWidgetFactory::shared();
    if (!factory)
        orvex::fatalError(QStringLiteral("No table widget factory is installed"));
    return factory->makeTableCellTextView(QRectF(0, 0, 20, 20));
}

} // namespace

// Calling `setFrame` with the default 20 by 20 frame insets the text view at once, to 12 by 12 at
// (4, 4).
TableGridCell::TableGridCell(TableGrid *grid, const TableCellModel &model)
    : m_grid(grid), m_textView(tableGridCellMadeTextView()), m_model(model) {
    m_textView->setCell(this);
    setFrame(m_frame);
}

TableGridCell::~TableGridCell() {
    // The text view is shared and may outlive the cell, so its back pointer is cleared.
    if (m_textView)
        m_textView->setCell(nullptr);
}

void TableGridCell::setFrame(const QRectF &frame) {
    m_frame = frame;
    // With a padding of 4, a 100 by 30 frame leaves 92 by 22 for the text; a width of 6 gives 0
    // rather than -2.
    m_textView->setFrame(QRectF(m_padding, m_padding, std::max<qreal>(0, frame.width() - 2 * m_padding),
                                std::max<qreal>(0, frame.height() - 2 * m_padding)));
}

void TableGridCell::loadText() {
    orvex::fatalError(QStringLiteral("Must be overridden"));
}

bool TableGridCell::shouldReplace(const platform::AttributedString &existingViewText,
                                  const platform::AttributedString &with) const {
    // Normalising drops the display attributes, paragraph styles among
    // them, so the alignments are read from the texts as given.
    const bool alignmentsAgree = tableGridCellFirstAlignment(existingViewText) == tableGridCellFirstAlignment(with);
    // Two texts without a paragraph style agree in alignment, but one without and one with do not,
    // so the text is replaced even if the characters match.
    return !(alignmentsAgree && attributeNormalized(existingViewText, false) == attributeNormalized(with, false));
}

QSizeF TableGridCell::sizeThatFits(QSizeF proposed) const {
    // Comes before the grid check, so an empty proposal gets an empty size even for a cell outside
    // a table.
    if (proposed.width() <= 0 || proposed.height() <= 0)
        return QSizeF(0, 0);
    if (!m_grid || !m_grid->tableWidget())
        orvex::fatalError(QStringLiteral("A table cell measured outside a table"));
    const auto styleSheet = m_grid->tableWidget()->sectionStyleSheet();
    // The returned width is this capped width, not the text's: with a maximum of 200, a proposal
    // of 300 gives 200 and the text is measured within 192.
    const qreal cellWidth = std::min<qreal>(proposed.width(), styleSheet->tableCellMaximumWidth());
    const QSizeF text =
        m_textView->fittingSize(QSizeF(cellWidth - 2 * m_padding, proposed.height() - 2 * m_padding));
    // With a minimum text area of 20, a text 14 high gives 28 and one 50 high gives 58. The
    // proposed height does not cap the result.
    const qreal height =
        std::max(text.height() + 2 * m_padding, qreal(styleSheet->tableCellTextAreaMinimumHeight()) + 2 * m_padding);
    return QSizeF(cellWidth, height);
}

void TableGridCell::informGridOfChange(bool reloadNeeded) {
    // Goes through the text view because that stores the text in the model first; the grid copies
    // the model as it finds it.
    m_textView->informGridOfChange(reloadNeeded);
}

} // namespace ondrix
