#pragma once
#include "OndrixMacEditorExport.h"
#include <QLineEdit>
#include <QPointer>
#include <functional>
#include <optional>

#include "StyleKit/Graphics/GraphicsContext.h"

class QToolButton;
class QGraphicsOpacityEffect;

namespace ondrix {

/// The search box of the popover menus: a placeholder centred in a colour of
/// the caller's choice, and a clear button of its own, drawn with the theme's
/// clear image, that fades in while the field holds text. Clearing with the
/// button or Escape empties the field and calls `cancelHandler`.
class ONDRIX_MAC_EDITOR_EXPORT SearchField : public QLineEdit {
    Q_OBJECT
public:
    static constexpr int fadeMilliseconds = 250;

    explicit SearchField(QWidget *parent = nullptr);
    ~SearchField() override;

    [[nodiscard]] std::optional<Color> placeholderColor() const { return m_placeholderColor; }
    void setPlaceholderColor(const std::optional<Color> &color);
    void setCancelHandler(std::function<void()> handler) { m_cancelHandler = std::move(handler); }
    [[nodiscard]] bool showCancelButtonPermanently() const { return m_showCancelButtonPermanently; }
    void setShowCancelButtonPermanently(bool show);

    /// The clear button, made on first use beside the field in its parent.
    QToolButton *cancelButton();
    /// Whether the clear button is shown (or fading in).
    [[nodiscard]] bool isCancelButtonShown() const;

    /// The placeholder text: the field's own, else the localised default.
    [[nodiscard]] QString placeholder() const;

public slots:
    void cancelSearch();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void moveEvent(QMoveEvent *event) override;

private:
    void updateCancelButton();
    void placeCancelButton();

    std::optional<Color> m_placeholderColor;
    std::function<void()> m_cancelHandler;
    QPointer<QToolButton> m_cancelButton;
    QGraphicsOpacityEffect *m_fade = nullptr;
    bool m_showCancelButtonPermanently = false;
    bool m_cancelButtonShown = false;
};

} // namespace ondrix
