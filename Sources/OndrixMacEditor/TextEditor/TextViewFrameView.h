#pragma once
#include "OndrixMacEditorExport.h"
#include <QPointer>
#include <QWidget>
#include <optional>

namespace ondrix {

class MirroredTextView;

/// Frames a text view whose height follows its text: the frame asks the
/// layout for exactly the height of the text (never less than
/// `minimumHeight`, plus `bottomPadding`) at its preferred width. Whoever
/// changes the text invalidates its intrinsic size.
class ONDRIX_MAC_EDITOR_EXPORT TextViewFrameView : public QWidget {
    Q_OBJECT
public:
    /// The minimum height the text view is held to, as a layout constraint
    /// with its priority (the layout honours it through the view's minimum height).
    struct MinimumHeightConstraint {
        qreal constant = 0;
        int priority = 750;
        bool isActive = true;
    };

    explicit TextViewFrameView(QWidget *parent = nullptr);

    [[nodiscard]] MirroredTextView *textView() const { return m_textView; }
    /// Takes the text view as its child, filling the frame.
    void setTextView(MirroredTextView *textView);
    [[nodiscard]] std::optional<qreal> preferredMaximumWidth() const { return m_preferredMaximumWidth; }
    void setPreferredMaximumWidth(std::optional<qreal> width);
    [[nodiscard]] qreal minimumHeight() const { return m_minimumHeight; }
    void setMinimumHeight(qreal height);
    [[nodiscard]] qreal bottomPadding() const { return m_bottomPadding; }
    void setBottomPadding(qreal padding) { m_bottomPadding = padding; }
    [[nodiscard]] const std::optional<MinimumHeightConstraint> &minimumHeightConstraint() const {
        return m_minimumHeightConstraint;
    }

    /// Width W (preferred or the text view's) by the used height of the
    /// text at W, never below the minimum height, plus the padding.
    [[nodiscard]] QSizeF intrinsicContentSize() const;
    void invalidateIntrinsicContentSize();
    [[nodiscard]] int intrinsicContentSizeInvalidations() const { return m_invalidations; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QPointer<MirroredTextView> m_textView;
    std::optional<qreal> m_preferredMaximumWidth;
    std::optional<MinimumHeightConstraint> m_minimumHeightConstraint;
    qreal m_minimumHeight = 30;
    qreal m_bottomPadding = 0;
    int m_invalidations = 0;
};

} // namespace ondrix
