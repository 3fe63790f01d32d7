#include "OndrixMacEditor/TextEditor/Inspector/SectionTextViewInspectorController.h"

#include <QCoreApplication>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPropertyAnimation>
#include <QVBoxLayout>
#include "Models/InlineStyle.h"
#include "OndrixMacEditor/EditorTexts.h"
#include "OndrixMacEditor/SpringButton.h"
#include "OndrixMacEditor/TextEditor/Inspector/InspectorStyleTransitions.h"
#include "OndrixMacEditor/TextEditor/SectionTextView.h"
#include "OrvexFoundation/Logging/Logger.h"

namespace ondrix {

namespace {

const char *const inspectorControllerTagProperty = "inspectorTag";

/// The fade-in of a panel about to appear.
constexpr int inspectorControllerFadeMilliseconds = 150;

void inspectorControllerCall(const std::function<void()> &handler) {
    if (handler)
        handler();
}

/// An inspector button: a disabled one (outdent at the left margin, the
/// indentation of a heading) is drawn faint so it does not read as a choice.
class InspectorButton : public SpringButton {
public:
    using SpringButton::SpringButton;

protected:
    void paintEvent(QPaintEvent *event) override {
        if (isEnabled()) {
            SpringButton::paintEvent(event);
            return;
        }
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setOpacity(0.3);
        drawImageAndTitle(painter, palette().color(QPalette::ButtonText));
    }
};

} // namespace

InspectorBox::InspectorBox(QWidget *parent) : QWidget(parent) {}

void InspectorBox::setFillColor(const QColor &color) {
    m_fillColor = color;
    update();
}

void InspectorBox::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.fillRect(rect(), m_fillColor);
}

SectionTextViewInspectorController::SectionTextViewInspectorController(QWidget *parent) : QWidget(parent) {
    buildControls();
    paragraphLabel->setText(localizedText(QStringLiteral("textEditor.inspectorParagraphLabel"), QStringLiteral("Paragraph")));
    characterLabel->setText(localizedText(QStringLiteral("textEditor.inspectorCharacterLabel"), QStringLiteral("Character")));
    insertLabel->setText(localizedText(QStringLiteral("textEditor.inspectorInsertLabel"), QStringLiteral("Insert")));
    actionButton->hide();
}

SectionTextViewInspectorController::~SectionTextViewInspectorController() = default;

int SectionTextViewInspectorController::tag(const QObject *sender) {
    if (!sender)
        return -1;
    bool ok = false;
    const int value = sender->property(inspectorControllerTagProperty).toInt(&ok);
    return ok ? value : -1;
}

void SectionTextViewInspectorController::setTag(QObject *object, int tag) {
    object->setProperty(inspectorControllerTagProperty, tag);
}

SpringButton *SectionTextViewInspectorController::makeButton(QWidget *row, int tag,
                                                             void (SectionTextViewInspectorController::*action)(QObject *),
                                                             const QString &toolTip) {
    auto *button = new InspectorButton(row);
    setTag(button, tag);
    button->setFixedSize(30, 24);
    button->setToolTip(toolTip);
    button->setAccessibleName(toolTip);
    button->setFocusPolicy(Qt::NoFocus);
    row->layout()->addWidget(button);
    connect(button, &SpringButton::action, this, [this, button, action] { (this->*action)(button); });
    return button;
}

void SectionTextViewInspectorController::buildControls() {
    setFocusPolicy(Qt::StrongFocus);
    backgroundView = new InspectorBox(this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(backgroundView);
    // Labels, button rows and dividers are siblings in one content view:
    // theming colours its labels and boxes.
    auto *content = new QWidget(backgroundView);
    auto *backgroundLayout = new QVBoxLayout(backgroundView);
    backgroundLayout->setContentsMargins(12, 10, 12, 10);
    backgroundLayout->addWidget(content);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);

    const auto newRow = [content, column] {
        auto *row = new QWidget(content);
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(2);
        column->addWidget(row);
        return row;
    };
    const auto newLabel = [content, column] {
        auto *label = new QLabel(content);
        QFont font = label->font();
        font.setPointSizeF(11);
        font.setBold(true);
        label->setFont(font);
        column->addWidget(label);
        return label;
    };
    const auto newDivider = [content, column] {
        auto *divider = new InspectorBox(content);
        divider->setFixedHeight(1);
        column->addSpacing(4);
        column->addWidget(divider);
        column->addSpacing(2);
    };
    const auto gap = [](QWidget *row) { static_cast<QHBoxLayout *>(row->layout())->addSpacing(10); };
    const auto text = [](const char *key, const char *english) {
        return localizedText(QString::fromLatin1(key), QString::fromLatin1(english));
    };
    using C = SectionTextViewInspectorController;

    paragraphLabel = newLabel();
    QWidget *paragraphRow = newRow();
    decreaseIndentationButton = makeButton(paragraphRow, 0, &C::decreaseIndentation, text("textEditor.inspectorOutdent", "Decrease Indentation"));
    increaseIndentationButton = makeButton(paragraphRow, 0, &C::increaseIndentation, text("textEditor.inspectorIndent", "Increase Indentation"));
    gap(paragraphRow);
    textStyleButtonHeading1 = makeButton(paragraphRow, 1, &C::changePararaphStyle, text("textEditor.inspectorHeading1", "Heading 1"));
    textStyleButtonHeading2 = makeButton(paragraphRow, 2, &C::changePararaphStyle, text("textEditor.inspectorHeading2", "Heading 2"));
    textStyleButtonHeading3 = makeButton(paragraphRow, 3, &C::changePararaphStyle, text("textEditor.inspectorHeading3", "Heading 3"));
    textStyleButtonHeading4 = makeButton(paragraphRow, 4, &C::changePararaphStyle, text("textEditor.inspectorHeading4", "Heading 4"));
    textStyleButtonPreformatted = makeButton(paragraphRow, 5, &C::changePararaphStyle, text("textEditor.inspectorPreformatted", "Preformatted Text"));
    gap(paragraphRow);
    listStyleButtonBullet = makeButton(paragraphRow, 1, &C::changeListStyle, text("textEditor.inspectorBulletedList", "Bulleted List"));
    listStyleButtonNumbered = makeButton(paragraphRow, 2, &C::changeListStyle, text("textEditor.inspectorNumberedList", "Numbered List"));
    listStyleButtonChecklist = makeButton(paragraphRow, 3, &C::changeListStyle, text("textEditor.inspectorChecklist", "Checklist"));
    static_cast<QHBoxLayout *>(paragraphRow->layout())->addStretch();
    newDivider();

    characterLabel = newLabel();
    QWidget *characterRow = newRow();
    characterStyleButtonBold = makeButton(characterRow, 0, &C::changeInlineStyle, text("textEditor.inspectorBold", "Bold"));
    characterStyleButtonItalic = makeButton(characterRow, 1, &C::changeInlineStyle, text("textEditor.inspectorItalic", "Italic"));
    characterStyleButtonUnderline = makeButton(characterRow, 2, &C::changeInlineStyle, text("textEditor.inspectorUnderline", "Underline"));
    characterStyleButtonStrikethrough = makeButton(characterRow, 3, &C::changeInlineStyle, text("textEditor.inspectorStrikethrough", "Strikethrough"));
    characterStyleButtonFixedWidth = makeButton(characterRow, 4, &C::changeInlineStyle, text("textEditor.inspectorFixedWidth", "Fixed Width"));
    characterStyleButtonSuperscript = makeButton(characterRow, 5, &C::changeInlineStyle, text("textEditor.inspectorSuperscript", "Superscript"));
    characterStyleButtonSubscript = makeButton(characterRow, 6, &C::changeInlineStyle, text("textEditor.inspectorSubscript", "Subscript"));
    static_cast<QHBoxLayout *>(characterRow->layout())->addStretch();
    newDivider();

    insertLabel = newLabel();
    QWidget *insertRow = newRow();
    insertButtonTag = makeButton(insertRow, 0, &C::addTag, text("textEditor.inspectorTag", "Tag"));
    insertButtonPerson = makeButton(insertRow, 0, &C::addPerson, text("textEditor.inspectorPerson", "Person"));
    insertButtonReminder = makeButton(insertRow, 0, &C::addReminder, text("textEditor.inspectorReminder", "Reminder"));
    insertButtonStar = makeButton(insertRow, 0, &C::changeStarredState, text("textEditor.inspectorStar", "Star"));
    insertButtonAttachment = makeButton(insertRow, 0, &C::addAttachment, text("textEditor.inspectorAttachment", "Attachment"));
    insertButtonTable = makeButton(insertRow, 0, &C::addTable, text("textEditor.inspectorTable", "Table"));
    insertButtonHorizontalRule = makeButton(insertRow, 0, &C::addHorizontalRule, text("textEditor.inspectorHorizontalRule", "Horizontal Rule"));
    insertButtonLink = makeButton(insertRow, 0, &C::addLink, text("textEditor.inspectorLink", "Link"));
    insertButtonSoftReturn = makeButton(insertRow, 0, &C::addSoftReturn, text("textEditor.inspectorSoftReturn", "Line Break"));
    insertButtonDate = makeButton(insertRow, 0, &C::addCurrentDate, text("textEditor.inspectorDate", "Date"));
    insertButtonTime = makeButton(insertRow, 0, &C::addCurrentTime, text("textEditor.inspectorTime", "Time"));
    static_cast<QHBoxLayout *>(insertRow->layout())->addStretch();
    actionButton = new SpringButton(insertRow);
    actionButton->setFixedSize(30, 24);
    insertRow->layout()->addWidget(actionButton);
    m_actionButtonMenu = new QMenu(actionButton);
    connect(m_actionButtonMenu, &QMenu::aboutToShow, this, [this] { menuNeedsUpdate(m_actionButtonMenu); });
    actionButton->setButtonMenu(m_actionButtonMenu);
}

// Paragraph actions.

void SectionTextViewInspectorController::applyParagraphStyle(const ParagraphStyle &newStyle) {
    const ParagraphStyle old = paragraphStyle;
    paragraphStyle = newStyle;
    if (newStyle == old)
        return;
    inspectorControllerCall(paragraphStyleDidChangeHandler);
    updateButtons();
}

void SectionTextViewInspectorController::changePararaphStyle(QObject *sender) {
    const auto newStyle = InspectorStyleTransitions::afterParagraphButton(paragraphStyle, tag(sender));
    if (!newStyle) {
        orvex::Log().error([] { return QStringLiteral("Invalid tag in text view inspector"); });
        return;
    }
    applyParagraphStyle(*newStyle);
}

void SectionTextViewInspectorController::changeListStyle(QObject *sender) {
    if (const auto newStyle = InspectorStyleTransitions::afterListButton(paragraphStyle, tag(sender)))
        applyParagraphStyle(*newStyle);
}

void SectionTextViewInspectorController::increaseIndentation(QObject *) {
    applyParagraphStyle(InspectorStyleTransitions::afterIndentation(paragraphStyle, 1));
}

void SectionTextViewInspectorController::decreaseIndentation(QObject *) {
    applyParagraphStyle(InspectorStyleTransitions::afterIndentation(paragraphStyle, -1));
}

void SectionTextViewInspectorController::changeInlineStyle(QObject *sender) {
    if (const auto style = InspectorStyleTransitions::inlineStyle(tag(sender))) {
        if (inlineStyleDidChangeHandler)
            inlineStyleDidChangeHandler(*style);
    } else {
        orvex::Log().error([] { return QStringLiteral("Invalid inline style tag in text view inspector"); });
    }
    // The character row shows the selection as the handler left it.
    updateButtons();
}

void SectionTextViewInspectorController::changeStarredState(QObject *) {
    isStarred = !isStarred;
    if (changeStarredStateHandler)
        changeStarredStateHandler(isStarred);
    updateButtons();
}

// Insert actions: closing the panel and the insertion are the presenter's.

void SectionTextViewInspectorController::addTag(QObject *) { inspectorControllerCall(addTagHandler); }
void SectionTextViewInspectorController::addPerson(QObject *) { inspectorControllerCall(addPersonHandler); }
void SectionTextViewInspectorController::addReminder(QObject *) { inspectorControllerCall(addReminderHandler); }
void SectionTextViewInspectorController::addAttachment(QObject *) { inspectorControllerCall(addAttachmentHandler); }
void SectionTextViewInspectorController::addTable(QObject *) { inspectorControllerCall(addTableHandler); }
void SectionTextViewInspectorController::addHorizontalRule(QObject *) { inspectorControllerCall(addHorizontalRuleHandler); }
void SectionTextViewInspectorController::addLink(QObject *) { inspectorControllerCall(addLinkHandler); }
void SectionTextViewInspectorController::addSoftReturn(QObject *) { inspectorControllerCall(addSoftReturnHandler); }
void SectionTextViewInspectorController::addCurrentDate(QObject *) { inspectorControllerCall(addCurrentDateHandler); }
void SectionTextViewInspectorController::addCurrentTime(QObject *) { inspectorControllerCall(addCurrentTimeHandler); }

// Life cycle and keys.

void SectionTextViewInspectorController::viewWillAppear() {
    applyCurrentTheme();
    updateButtons();
    fadeIn();
}

void SectionTextViewInspectorController::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    if (!event->spontaneous())
        viewWillAppear();
}

void SectionTextViewInspectorController::fadeIn() {
    auto *effect = new QGraphicsOpacityEffect(this);
    effect->setOpacity(0);
    setGraphicsEffect(effect);
    auto *animation = new QPropertyAnimation(effect, "opacity", effect);
    animation->setDuration(inspectorControllerFadeMilliseconds);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    // Drawn plainly again once opaque.
    connect(animation, &QPropertyAnimation::finished, this, [this] { setGraphicsEffect(nullptr); });
    animation->start();
}

void SectionTextViewInspectorController::keyPressEvent(QKeyEvent *event) {
    // A key typed while the panel is open closes it and goes into the note.
    inspectorControllerCall(closePopoverHandler);
    if (sectionTextView) {
        QKeyEvent forwarded(event->type(), event->key(), event->modifiers(), event->text(), event->isAutoRepeat(),
                            ushort(event->count()));
        QCoreApplication::sendEvent(sectionTextView.data(), &forwarded);
    }
    event->accept();
}

} // namespace ondrix
