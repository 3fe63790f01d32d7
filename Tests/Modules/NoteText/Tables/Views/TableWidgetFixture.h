/*
 * Builds a table widget inside a host text so that tests can drive it without a screen.
 * tableModel() makes data whose texts and paragraph identifiers tell each cell's position; show()
 * writes that data into the host's text, has the factory make a widget from the first character's
 * attributes and links widget, host and attachment. The reference it returns should be used only
 * until the next show(), which replaces the widget.
 */
#pragma once
#include <gtest/gtest.h>
#include "Modules/NoteText/Tables/Views/HeadlessTableViews.h"
#include "Modules/NoteText/TextTransformation/TransformerTestSupport.h"
#include "Platform/TextStyles/TextAttributeName.h"
#include "TextTransformation/Widgets/TextViewWidget.h"

namespace tabletest {

/// A table of R × C cells whose texts are "rc" (row and column digits) in
/// paragraphs named "Prc", shown by a headless widget in a headless host.
class TableWidgetFixture : public ::testing::Test {
protected:
    void SetUp() override { TableWidgetFactory::setShared(factory); }
    void TearDown() override {
        *factory->window = HeadlessWindow();
        // The window is reset before this, so it no longer refers to the table's views when the
        // widget is released.
        widget.reset();
        TableWidgetFactory::setShared(nullptr);
    }

    // Cell (1, 2) gives "12". The names are unique only while rows and columns have one digit: (1,
    // 11) and (11, 1) would both give "111".
    static QString cellName(qint64 row, qint64 column) { return QStringLiteral("%1%2").arg(row).arg(column); }

    static TableWidgetModel tableModel(qint64 rows, qint64 columns) {
        TableWidgetModel model;
        // A new model may already have rows and columns, so each dimension is first grown and then
        // cut from the end until it fits.
        while (model.tableDimensions().numberOfRows < rows)
            model.addRow(model.tableDimensions().numberOfRows);
        while (model.tableDimensions().numberOfColumns < columns)
            model.addColumn(model.tableDimensions().numberOfColumns);
        while (model.tableDimensions().numberOfRows > rows)
            model.deleteRows(rows, model.tableDimensions().numberOfRows - rows);
        while (model.tableDimensions().numberOfColumns > columns)
            model.deleteColumns(columns, model.tableDimensions().numberOfColumns - columns);
        // Texts are filled in last, once the size is final, so that cells added above get theirs
        // too.
        for (const TableCellLocation &location : model.tableDimensions().allLocations())
            model.updateCell(location, [&location](TableCellModel cell) {
                const QString name = cellName(location.row, location.column);
                cell.setText(transformertest::withMetadata(name, InlineMetadata::paragraphIdentifier("P" + name)));
                return cell;
            });
        return model;
    }

    /// Shows the model in a new widget placed in the host.
    HeadlessTableWidget &show(const TableWidgetModel &model, bool placed = true) {
        // The views of an earlier table go; so does their focus.
        *factory->window = HeadlessWindow();
        host.text = widgetAttributedString(TextViewWidgetType::table, model);
        // The table is one character, so the cursor can stand at 0 in front of it, at 1 behind it
        // and at 2 where "after" begins.
        host.text.append(platform::AttributedString(QStringLiteral("\nafter")));
        attachment = widgetRanges(host.text).first().attachment;
        widget = std::dynamic_pointer_cast<HeadlessTableWidget>(factory->makeWidget(host.text.attributes(0)));
        // An unplaced widget has its data but no host to report edits to.
        if (placed) {
            widget->setWidgetHostingTextView(&host);
            widget->setAssociatedAttachment(attachment);
            attachment->setAssociatedView(widget);
        }
        return *widget;
    }

    // Turns cell names into the identifiers that tableModel() gave them, "01" into "P01".
    [[nodiscard]] static QSet<QString> paragraphs(std::initializer_list<QString> cells) {
        QSet<QString> names;
        for (const QString &cell : cells)
            names.insert("P" + cell);
        return names;
    }

    std::shared_ptr<HeadlessTableFactory> factory = std::make_shared<HeadlessTableFactory>();
    HeadlessTableHost host;
    std::shared_ptr<TextViewWidgetTextAttachment> attachment;
    std::shared_ptr<HeadlessTableWidget> widget;
};

} // namespace tabletest
