#pragma once
// A note body on the Qt text view and on the headless view, each with its
// own editor and store-only controller, so a script can be played into both.
#include <QApplication>
#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPalette>
#include <QVBoxLayout>
#include <QWidget>
#include <memory>
#include "Controllers/SectionList/SectionController.h"
#include "Models/Paragraph.h"
#include "Models/ParagraphStyle.h"
#include "Models/Section.h"
#include "Modules/Library/Controllers/SectionList/HeadlessEditing.h"
#include "OndrixMacEditor/TextEditor/SectionTextView.h"
#include "OndrixMacEditor/TextEditor/TextDocumentMirror.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Values/AttributedString.h"
#include "Editing/SectionTextViewEditor.h"
#include "TextTransformation/StyleSheets/GenericSectionStyleSheet.h"

namespace texteditortest {

using namespace ondrix;

/// Note "N1" in store "S1", one paragraph of the given style per text.
inline Section styledNote(const QList<std::pair<QString, ParagraphStyle>> &paragraphs) {
    QList<Paragraph> list;
    for (qsizetype index = 0; index < paragraphs.size(); ++index) {
        Paragraph paragraph =
            Paragraph::withText(platform::AttributedString(paragraphs.at(index).first), paragraphs.at(index).second);
        paragraph.setIdentifier(QStringLiteral("P%1").arg(index));
        paragraph.setPriority(float(index));
        list.append(paragraph);
    }
    Section section;
    section.setIdentifier(QStringLiteral("N1"));
    section.setStoreIdentifier(QStringLiteral("S1"));
    section.setParagraphs(list);
    return section;
}

/// Note "N1" in store "S1", one body paragraph per text.
inline Section bodyNote(const QStringList &texts) {
    QList<std::pair<QString, ParagraphStyle>> paragraphs;
    for (const QString &text : texts)
        paragraphs.append({text, ParagraphStyle()});
    return styledNote(paragraphs);
}

/// Fills a window to be grabbed with one background behind its views and
/// answers the layout that stacks them.
inline QVBoxLayout *screenWindowLayout(QWidget &window, const QColor &background) {
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, background);
    palette.setColor(QPalette::Base, background);
    window.setPalette(palette);
    window.setAutoFillBackground(true);
    return new QVBoxLayout(&window);
}

/// The Qt view bound to an editor and a controller showing the note.
struct QtSession {
    std::unique_ptr<SectionTextView> view = std::make_unique<SectionTextView>();
    std::shared_ptr<SectionTextViewEditor> editor =
        std::make_shared<SectionTextViewEditor>(std::make_shared<GenericSectionStyleSheet>());
    std::shared_ptr<SectionController> controller;

    explicit QtSession(const Section &note, QSize size = QSize(500, 400)) {
        view->resize(size);
        view->setVerifiesMirror(true);
        // Focused, as the headless view reports itself.
        view->show();
        QApplication::setActiveWindow(view.get());
        view->setFocus(Qt::OtherFocusReason);
        view->setSectionTextViewEditor(editor);
        controller = SectionController::withSection(note, nullptr);
        editor->setSectionController(controller);
        controller->populateTextViewWithViewSection();
        settle();
    }
    [[nodiscard]] QString text() const { return view->string(); }
    void key(int key, Qt::KeyboardModifiers modifiers = {}, const QString &text = QString()) {
        QKeyEvent event(QEvent::KeyPress, key, modifiers, text);
        QCoreApplication::sendEvent(view.get(), &event);
        settle();
    }
    void type(const QString &text) {
        for (const QChar character : text)
            key(character == QLatin1Char(' ') ? Qt::Key_Space : Qt::Key_A, {}, QString(character));
    }
    void commit(const QString &text, const QString &preedit = QString()) {
        QInputMethodEvent event(preedit, {});
        event.setCommitString(text);
        QCoreApplication::sendEvent(view.get(), &event);
        settle();
    }
    void select(platform::Range range) {
        view->changeSelectionByUser(range.location, range.end());
        settle();
    }
    static void settle() {
        platform::DispatchQueue::main()->runUntilIdle();
        QCoreApplication::processEvents();
    }
};

/// The headless view with the same editor set-up.
struct HeadlessSession {
    std::shared_ptr<SectionController> controller;
    headlessediting::HeadlessEditor editing;

    explicit HeadlessSession(const Section &note) {
        controller = SectionController::withSection(note, nullptr);
        editing.show(controller);
        editing.view->runMainQueue();
    }
    [[nodiscard]] QString text() const { return editing.view->getTextStorage()->string(); }
};

} // namespace texteditortest
