#pragma once
// The Qt body view bound to an editor that records the operations the view's
// commands ask of it, with the override counter seen at each call.
#include <QApplication>
#include <QStringList>
#include <memory>
#include "Models/InlineStyle.h"
#include "Models/Paragraph.h"
#include "Models/ParagraphStyle.h"
#include "Models/Section.h"
#include "Sources/OndrixMacEditor/TextEditor/TextEditorTestSupport.h"

namespace commandtest {

using namespace ondrix;

inline QString describeStyle(const ParagraphStyle &style) {
    switch (style.styleCase()) {
    case ParagraphStyle::Case::body:
        return QStringLiteral("body");
    case ParagraphStyle::Case::heading:
        return QStringLiteral("heading%1").arg(rawValue(*style.headingLevel()));
    case ParagraphStyle::Case::list:
        return style.listProperties()->listStyle == ListStyle::bulleted ? QStringLiteral("bulleted")
                                                                         : QStringLiteral("numbered");
    case ParagraphStyle::Case::checklist:
        return QStringLiteral("checklist");
    case ParagraphStyle::Case::preformatted:
        return QStringLiteral("preformatted");
    }
    return {};
}

/// Records "operation(argument)@overrides" for each edit the view asks for.
class CommandRecordingEditor : public SectionTextViewEditor {
public:
    CommandRecordingEditor() : SectionTextViewEditor(std::make_shared<GenericSectionStyleSheet>()) {}

    SectionTextView *view = nullptr;
    QStringList calls;
    int textWasEditedCalls = 0;
    int overridesWhenTold = -1;
    /// The paragraph style the typing attributes report, when set.
    std::optional<std::optional<ParagraphStyle>> typingStyle;
    bool addAnswer = true;
    bool tagAllowed = false;
    bool reminderAllowed = false;

    void record(const QString &call) {
        calls.append(call + QLatin1Char('@') + QString::number(view ? view->numberOfTypingAttributeOverrides : -1));
    }
    void textWasEdited(SectionTextViewEditor &by, bool scroll, bool layout) override {
        ++textWasEditedCalls;
        overridesWhenTold = view ? view->numberOfTypingAttributeOverrides : -1;
        SectionTextViewEditor::textWasEdited(by, scroll, layout);
    }
    std::optional<ParagraphStyle> paragraphStyleInTypingAttributes(const std::optional<QVariantMap> &attributes) const override {
        if (typingStyle)
            return *typingStyle;
        return SectionTextViewEditor::paragraphStyleInTypingAttributes(attributes);
    }
    void toggleInlineStyleInSelection(InlineStyle style) override { record(QStringLiteral("toggleInline(%1)").arg(rawValue(style))); }
    void removeInlineStyleInSelection(InlineStyle style) override { record(QStringLiteral("removeInline(%1)").arg(rawValue(style))); }
    void changeParagraphStyleOfSelection(const ParagraphStyle &to, bool preservingIndentation) override {
        record(QStringLiteral("changeParagraphStyle(%1,%2)").arg(describeStyle(to), preservingIndentation ? "keep" : "reset"));
    }
    void toggleInSelection(const ParagraphStyle &style) override { record(QStringLiteral("toggle(%1)").arg(describeStyle(style))); }
    void toggleCheckedItemsInSelection() override { record(QStringLiteral("toggleCheckedItemsInSelection")); }
    void toggleCheckedItemsInSection() override { record(QStringLiteral("toggleCheckedItemsInSection")); }
    void moveSelectedParagraphsUp() override { record(QStringLiteral("moveUp")); }
    void moveSelectedParagraphsDown() override { record(QStringLiteral("moveDown")); }
    void sortCheckedItemsBelowInSelection() override { record(QStringLiteral("sortChecked")); }
    void changeSelectionToTag() override { record(QStringLiteral("toTag")); }
    void changeSelectionToPerson() override { record(QStringLiteral("toPerson")); }
    void changeSelectionToReminder() override { record(QStringLiteral("toReminder")); }
    void changeSelectionIntoTable() override { record(QStringLiteral("toTable")); }
    void changeSelectionIntoHorizontalRule() override { record(QStringLiteral("toHorizontalRule")); }
    bool add(const QString &tag, qsizetype at, bool) override {
        record(QStringLiteral("add(%1,%2)").arg(tag).arg(at));
        return addAnswer;
    }
    bool remove(const QString &tag, qsizetype at, bool) override {
        record(QStringLiteral("remove(%1,%2)").arg(tag).arg(at));
        return true;
    }
    bool canChangeSelectionToTag() const override { return tagAllowed; }
    bool canChangeSelectionToReminder() const override { return reminderAllowed; }
};

using texteditortest::styledNote;

struct CommandSession {
    std::unique_ptr<SectionTextView> view = std::make_unique<SectionTextView>();
    std::shared_ptr<CommandRecordingEditor> editor = std::make_shared<CommandRecordingEditor>();
    std::shared_ptr<SectionController> controller;

    explicit CommandSession(const Section &note) {
        view->resize(500, 300);
        view->show();
        QApplication::setActiveWindow(view.get());
        view->setFocus();
        view->setSectionTextViewEditor(editor);
        editor->view = view.get();
        controller = SectionController::withSection(note, nullptr);
        editor->setSectionController(controller);
        controller->populateTextViewWithViewSection();
        texteditortest::QtSession::settle();
    }
    explicit CommandSession(const QStringList &paragraphs) : CommandSession(texteditortest::bodyNote(paragraphs)) {}
};

} // namespace commandtest
