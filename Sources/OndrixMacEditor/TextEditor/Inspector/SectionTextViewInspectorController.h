#pragma once
#include "OndrixMacEditorExport.h"
#include <QPointer>
#include <QSet>
#include <QWidget>
#include <functional>
#include <optional>
#include "Models/InlineStyle.h"
#include "Models/ParagraphStyle.h"
#include "Platform/Core/Range.h"

class QLabel;
class QMenu;

namespace ondrix {

class SectionTextView;
class SpringButton;

/// A plain filled rectangle: the panel's background and its row dividers.
class ONDRIX_MAC_EDITOR_EXPORT InspectorBox : public QWidget {
    Q_OBJECT
public:
    explicit InspectorBox(QWidget *parent = nullptr);
    [[nodiscard]] QColor fillColor() const { return m_fillColor; }
    void setFillColor(const QColor &color);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_fillColor;
};

/// The formatting panel the body editor opens for one paragraph: paragraph
/// and list styles, indentation, character styles, the star and the insert
/// buttons. It edits no text itself: each press works out the new paragraph
/// style, character style or star state and calls the presenter's handler
/// for it, then redraws its buttons. Buttons show what is in force by
/// recolouring their glyphs in the theme's accent colour.
///
/// The presenter sets the text view, the paragraph's range, style and star
/// state and every handler before the panel shows. A key typed while the
/// panel has the focus closes it and goes into the note.
class ONDRIX_MAC_EDITOR_EXPORT SectionTextViewInspectorController : public QWidget {
    Q_OBJECT
public:
    explicit SectionTextViewInspectorController(QWidget *parent = nullptr);
    ~SectionTextViewInspectorController() override;

    // The panel's controls (owned by the widget tree).
    InspectorBox *backgroundView = nullptr;
    QLabel *paragraphLabel = nullptr;
    SpringButton *decreaseIndentationButton = nullptr;
    SpringButton *increaseIndentationButton = nullptr;
    SpringButton *textStyleButtonHeading1 = nullptr;
    SpringButton *textStyleButtonHeading2 = nullptr;
    SpringButton *textStyleButtonHeading3 = nullptr;
    SpringButton *textStyleButtonHeading4 = nullptr;
    SpringButton *textStyleButtonPreformatted = nullptr;
    SpringButton *listStyleButtonBullet = nullptr;
    SpringButton *listStyleButtonNumbered = nullptr;
    SpringButton *listStyleButtonChecklist = nullptr;
    QLabel *characterLabel = nullptr;
    SpringButton *characterStyleButtonBold = nullptr;
    SpringButton *characterStyleButtonItalic = nullptr;
    SpringButton *characterStyleButtonUnderline = nullptr;
    SpringButton *characterStyleButtonStrikethrough = nullptr;
    SpringButton *characterStyleButtonFixedWidth = nullptr;
    SpringButton *characterStyleButtonSuperscript = nullptr;
    SpringButton *characterStyleButtonSubscript = nullptr;
    QLabel *insertLabel = nullptr;
    SpringButton *insertButtonTag = nullptr;
    SpringButton *insertButtonPerson = nullptr;
    SpringButton *insertButtonReminder = nullptr;
    SpringButton *insertButtonStar = nullptr;
    SpringButton *insertButtonAttachment = nullptr;
    SpringButton *insertButtonTable = nullptr;
    SpringButton *insertButtonHorizontalRule = nullptr;
    SpringButton *insertButtonLink = nullptr;
    SpringButton *insertButtonSoftReturn = nullptr;
    SpringButton *insertButtonDate = nullptr;
    SpringButton *insertButtonTime = nullptr;
    /// The gear of the action menu; hidden in this program.
    SpringButton *actionButton = nullptr;

    // Set by the presenter.
    QPointer<SectionTextView> sectionTextView;
    std::optional<platform::Range> paragraphRange;
    /// The inspector's working copy: after a change it holds what it asked for.
    ParagraphStyle paragraphStyle = ParagraphStyle::body(0);
    bool isStarred = false;
    /// Reads the new style from `paragraphStyle`.
    std::function<void()> paragraphStyleDidChangeHandler;
    std::function<void(InlineStyle)> inlineStyleDidChangeHandler;
    std::function<void()> addTagHandler;
    std::function<void()> addPersonHandler;
    std::function<void()> addReminderHandler;
    std::function<void(bool)> changeStarredStateHandler;
    std::function<void()> addTableHandler;
    std::function<void()> addHorizontalRuleHandler;
    std::function<void()> addAttachmentHandler;
    std::function<void()> addLinkHandler;
    std::function<void()> addSoftReturnHandler;
    std::function<void()> addCurrentDateHandler;
    std::function<void()> addCurrentTimeHandler;
    std::function<void()> closePopoverHandler;

    /// The size buttons request their glyphs at.
    static constexpr QSizeF glyphSize{22, 18};
    /// The tag a button carries for the actions (−1: none).
    [[nodiscard]] static int tag(const QObject *sender);
    static void setTag(QObject *object, int tag);

    // Actions; each takes the pressed control.
    void increaseIndentation(QObject *sender);
    void decreaseIndentation(QObject *sender);
    void changePararaphStyle(QObject *sender);
    void changeListStyle(QObject *sender);
    void changeInlineStyle(QObject *sender);
    void changeStarredState(QObject *sender);
    void addTag(QObject *sender);
    void addPerson(QObject *sender);
    void addReminder(QObject *sender);
    void addAttachment(QObject *sender);
    void addTable(QObject *sender);
    void addHorizontalRule(QObject *sender);
    void addLink(QObject *sender);
    void addSoftReturn(QObject *sender);
    void addCurrentDate(QObject *sender);
    void addCurrentTime(QObject *sender);

    /// Colours the panel and draws the glyphs that do not follow the text.
    void applyCurrentTheme();
    /// Draws the glyphs that follow the paragraph and the selection, and
    /// enables the indentation buttons.
    void updateButtons();
    /// The style-independent preparation before showing: themed, buttons
    /// drawn, faded in.
    void viewWillAppear();
    /// The button of the paragraph's own style; none for body text.
    [[nodiscard]] SpringButton *activeParagraphButton() const;
    /// The character styles drawn as in force.
    [[nodiscard]] QSet<InlineStyle> activeInlineStyles() const;
    /// The day of the month as the date glyph shows it ("9", not "09").
    [[nodiscard]] static QString dayNumberText(int dayInMonth);

    /// The template of the action menu, built on first use and never changed.
    [[nodiscard]] QMenu *actionMenu();
    /// Fills `menu` with copies of the template's entries and, for the
    /// selection or the paragraph, the text statistics.
    void populateActionMenu(QMenu *menu);
    /// The gear's menu is about to open.
    void menuNeedsUpdate(QMenu *menu) { populateActionMenu(menu); }

    static constexpr int copyMenuTag = 100;
    static constexpr int copyAsMenuTag = 200;
    static constexpr int markdownMenuTag = 300;
    static constexpr int htmlMenuTag = 400;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void buildControls();
    SpringButton *makeButton(QWidget *row, int tag, void (SectionTextViewInspectorController::*action)(QObject *),
                             const QString &toolTip);
    /// The common end of the paragraph, list and indentation actions.
    void applyParagraphStyle(const ParagraphStyle &newStyle);
    void fadeIn();
    [[nodiscard]] QMenu *makeActionMenu();

    QMenu *m_actionMenu = nullptr;
    QMenu *m_actionButtonMenu = nullptr;
};

} // namespace ondrix
