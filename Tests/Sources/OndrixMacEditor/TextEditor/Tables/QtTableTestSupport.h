#pragma once
// A note holding one table, shown by the Qt text view with the editor's
// own table views, so that tests reach the cells as a person does.
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include "OndrixMacEditor/TextEditor/Tables/MacTableCellTextView.h"
#include "OndrixMacEditor/TextEditor/Tables/MacTableGridCell.h"
#include "OndrixMacEditor/TextEditor/Tables/MacTableWidget.h"
#include "OndrixMacEditor/TextEditor/Tables/MacTableWidgetFactory.h"
#include "OndrixMacEditor/TextEditor/Tables/TableCellEditorView.h"
#include "Platform/Text/StringUtilities.h"
#include "Platform/Values/AttributedString.h"
#include "Sources/OndrixMacEditor/TextEditor/Tables/TableNotes.h"
#include "Sources/OndrixMacEditor/TextEditor/TextEditorTestSupport.h"
#include "Tables/TableWidgetModel.h"
#include "Tables/Views/TableGrid.h"
#include "TextTransformation/Widgets/TextViewWidget.h"

namespace qttabletest {

/// The session with the screen factory installed for its life.
class QtTableFixture : public ::testing::Test {
protected:
    void SetUp() override { TableWidgetFactory::setShared(std::make_shared<MacTableWidgetFactory>()); }
    void TearDown() override {
        session.reset();
        QCoreApplication::processEvents();
        TableWidgetFactory::setShared(nullptr);
    }

    /// Shows the note in a focused, active window.
    void show(const Section &note, QSize size = QSize(600, 420)) {
        session = std::make_unique<texteditortest::QtSession>(note, size);
        settle();
    }
    static void settle() {
        for (int round = 0; round < 3; ++round)
            texteditortest::QtSession::settle();
    }

    [[nodiscard]] qsizetype tableLocation() const {
        return session->view->textStorage()->string().indexOf(QChar(platform::attachmentCharacter));
    }
    [[nodiscard]] MacTableWidget &widget() const {
        const auto found = widgetTypeAndIdentifier(session->view->textStorage()->attributes(tableLocation()));
        EXPECT_TRUE(found);
        auto shown = std::dynamic_pointer_cast<MacTableWidget>(session->view->widgetView(found->second));
        if (!shown)
            throw std::runtime_error("no table widget is shown");
        return *shown;
    }
    /// The table as the note text holds it now.
    [[nodiscard]] TableWidgetModel noteTable() const {
        const QVariantMap attributes = session->view->textStorage()->attributes(tableLocation());
        return TableWidgetModel(attributes.value(WidgetAttributeName::widgetData).toByteArray());
    }
    [[nodiscard]] QString noteCell(qint64 row, qint64 column) const {
        return noteTable().cellModel(TableCellLocation{row, column}).text().string();
    }
    [[nodiscard]] MacTableCellTextView &cellTextView(qint64 row, qint64 column) const {
        return dynamic_cast<MacTableCellTextView &>(widget().grid().cellView({row, column})->textView());
    }
    [[nodiscard]] TableCellEditorView &cellView(qint64 row, qint64 column) const {
        return *cellTextView(row, column).editorView();
    }
    /// Clicks into a cell's text at a point of its view.
    void click(qint64 row, qint64 column, QPoint at = QPoint(3, 5)) const {
        // Presses reach a scroll area through its viewport.
        QTest::mouseClick(cellView(row, column).viewport(), Qt::LeftButton, {}, at);
        settle();
    }
    void key(QWidget &target, int key, Qt::KeyboardModifiers modifiers = {}, const QString &text = QString()) const {
        QKeyEvent event(QEvent::KeyPress, key, modifiers, text);
        QCoreApplication::sendEvent(&target, &event);
        settle();
    }
    void type(QWidget &target, const QString &text) const {
        for (const QChar character : text)
            key(target, Qt::Key_A, {}, QString(character));
    }

    std::unique_ptr<texteditortest::QtSession> session;
};

} // namespace qttabletest
