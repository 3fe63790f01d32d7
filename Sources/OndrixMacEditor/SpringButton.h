#pragma once
#include "OndrixMacEditorExport.h"
#include <QAbstractButton>
#include <QMenu>
#include <QPointer>
#include <functional>
#include <optional>

#include "StyleKit/Graphics/Image.h"

class QTimer;

namespace ondrix {

/// The base push button of the editor's controls. On top of a plain button:
/// a menu that opens on press, at once or after the button was held for half
/// a second (a click sends the action, a press-and-hold opens the menu), with
/// right-click and Control-click always opening it at once; hover handlers;
/// and an alternate image while the pointer is over the button.
///
/// Modifier keys follow Qt's mapping of the Mac keyboard: Control is Meta.
class ONDRIX_MAC_EDITOR_EXPORT SpringButton : public QAbstractButton {
    Q_OBJECT
public:
    enum class ControlState { mixed = -1, off = 0, on = 1 };

    /// Where and how a press that opens the menu happened.
    struct MenuEvent {
        QPoint position;  // in the button's coordinates
        Qt::MouseButton button = Qt::LeftButton;
        Qt::KeyboardModifiers modifiers;
    };
    using PopupHandler = std::function<void(QMenu *menu, const MenuEvent &event)>;

    static constexpr int menuDelayMilliseconds = 500;

    explicit SpringButton(QWidget *parent = nullptr);
    ~SpringButton() override;

    [[nodiscard]] ControlState state() const { return m_state; }
    /// Stores the state and redraws; subclasses add their own reactions.
    virtual void setState(ControlState state);
    /// A toggle button flips its state with each click; a push button does not.
    [[nodiscard]] bool isToggle() const { return m_isToggle; }
    void setIsToggle(bool isToggle) { m_isToggle = isToggle; }

    [[nodiscard]] ImagePtr image() const { return m_image; }
    /// An image set from outside is also remembered as the one to show when
    /// the pointer leaves.
    virtual void setImage(ImagePtr image);
    [[nodiscard]] ImagePtr alternateImage() const { return m_alternateImage; }
    void setAlternateImage(ImagePtr image) { m_alternateImage = std::move(image); }

    [[nodiscard]] QMenu *buttonMenu() const { return m_menu; }
    void setButtonMenu(QMenu *menu) { m_menu = menu; }
    [[nodiscard]] const PopupHandler &popupHandler() const { return m_popupHandler; }
    /// Replaces the built-in menu presentation.
    void setPopupHandler(PopupHandler handler) { m_popupHandler = std::move(handler); }
    /// While a menu or a pop-up handler is set, presses open it.
    [[nodiscard]] bool isInMenuMode() const { return m_menu || m_popupHandler; }

    [[nodiscard]] bool delayMenuPopup() const { return m_delayMenuPopup; }
    void setDelayMenuPopup(bool delay) { m_delayMenuPopup = delay; }

    [[nodiscard]] bool showsAlternateImageOnMouseOver() const { return m_showsAlternateImageOnMouseOver; }
    /// Also sets `trackMouseOverState`.
    void setShowsAlternateImageOnMouseOver(bool shows);
    [[nodiscard]] bool trackMouseOverState() const { return m_trackMouseOverState; }
    /// Starts or stops hover tracking.
    void setTrackMouseOverState(bool track);
    [[nodiscard]] bool isTrackingHover() const { return m_tracksHover; }

    void setMouseEnteredHandler(std::function<void()> handler) { m_mouseEnteredHandler = std::move(handler); }
    void setMouseExitedHandler(std::function<void()> handler) { m_mouseExitedHandler = std::move(handler); }

    /// Shows the last image set from outside again.
    void resetMouseOverState();
    [[nodiscard]] bool isHighlighted() const { return m_highlighted; }
    /// The delay timer of the current press is pending.
    [[nodiscard]] bool isWaitingForMenu() const;

    /// Opens the menu, or calls the pop-up handler, for a press; none does nothing.
    void popupMenuWithEvent(const std::optional<MenuEvent> &event);
    /// Where the menu's top-left corner goes, in the button's coordinates:
    /// 2 points right of the right edge and 2 points below the top edge.
    [[nodiscard]] QPoint menuOrigin() const { return QPoint(width() + 2, 2); }

    [[nodiscard]] QSize sizeHint() const override;

signals:
    /// The button's action: a click, or a release in menu mode before the menu opened.
    void action();

protected:
    /// Built from code, a button tracks hover from the start; buttons that
    /// a layout file makes start without it.
    struct WithoutHoverTracking {};
    SpringButton(QWidget *parent, WithoutHoverTracking);

    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

    /// Shows the menu at a global position; runs until the menu closes.
    virtual void presentMenu(QMenu *menu, const QPoint &globalPosition);
    /// A plain click (outside menu mode) has ended: the state may have flipped.
    virtual void clickTrackingDidEnd() {}
    /// The plain button's own press: highlight and track until release.
    void beginClickTracking();
    /// Stores the state without the reactions of `setState`, as click tracking does.
    void storeState(ControlState state) { m_state = state; update(); }
    /// Draws the image, or the title when there is none, centred.
    void drawImageAndTitle(QPainter &painter, const QColor &titleColor) const;

private:
    void followThemeChanges();
    void cancelDelayTimer();
    void setShownImage(ImagePtr image);

    ControlState m_state = ControlState::off;
    bool m_isToggle = false;
    ImagePtr m_image;
    ImagePtr m_defaultImage;
    ImagePtr m_alternateImage;
    QPointer<QMenu> m_menu;
    PopupHandler m_popupHandler;
    bool m_delayMenuPopup = false;
    QTimer *m_delayTimer = nullptr;
    std::optional<MenuEvent> m_delayedEvent;
    bool m_timerFired = false;
    bool m_showsAlternateImageOnMouseOver = false;
    bool m_trackMouseOverState = false;
    bool m_tracksHover = true;
    bool m_updatingMouseOverState = false;
    bool m_highlighted = false;
    bool m_trackingClick = false;
    std::function<void()> m_mouseEnteredHandler;
    std::function<void()> m_mouseExitedHandler;
};

/// A spring button that fills a circle behind its image.
class ONDRIX_MAC_EDITOR_EXPORT RoundSpringButton : public SpringButton {
    Q_OBJECT
public:
    explicit RoundSpringButton(QWidget *parent = nullptr);

    [[nodiscard]] QColor backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const QColor &color) { m_backgroundColor = color; update(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_backgroundColor = QColor::fromRgbF(0.5f, 0.5f, 0.5f);
};

} // namespace ondrix
