#pragma once
#include "OndrixMacEditorExport.h"
#include <QPointer>
#include <QWidget>
#include <optional>
#include "Platform/Core/Range.h"
#include "OndrixMacEditor/TextEditor/TextRangeAnchors.h"

namespace ondrix {

class SectionTextView;
class SpringButton;

/// The column left of the note body. It draws nothing itself; it carries
/// the paragraph info button, which the text view places beside the
/// paragraph under the pointer (or the paragraphs of the selection) and
/// which opens and closes the text view's paragraph info panel.
class ONDRIX_MAC_EDITOR_EXPORT SectionRulerView : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal ruleThickness = 16;
    /// The button's distance from the ruler's left edge.
    static constexpr int buttonX = 5;

    /// Made for a text view, inside it: the view keeps room for the ruler
    /// left of its text and knows the ruler from then on.
    explicit SectionRulerView(SectionTextView &textView);
    ~SectionRulerView() override;

    [[nodiscard]] SpringButton *paragraphInfoButton() const { return m_paragraphInfoButton; }
    /// The paragraphs the button stands for; none whenever it is hidden.
    std::optional<platform::Range> rangeOfHoveringParagraph;
    [[nodiscard]] SectionTextView *clientView() const { return m_textView; }

    /// The button's action: closes the open panel, else opens it.
    void showParagraphInfo();
    /// Draws the button's pictures for the paragraphs and the selection in
    /// them, and puts the button level with the paragraphs (anchors in the
    /// text view's viewport coordinates).
    void placeParagraphInfoButton(const TextRangeAnchors &anchors, const std::optional<TextRangeAnchors> &selectionAnchors);
    /// Hides the button; `animated` fades it out.
    void hideParagraphInfoButton(bool animated);
    /// Shows the hidden button (fading it in when asked).
    void unhideParagraphInfoButton(bool animated);
    /// How many hides so far were animated.
    [[nodiscard]] int animatedHideCount() const { return m_animatedHides; }
    /// Marks the ruler for redrawing (the text or the view's frame changed).
    void refreshView() { update(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    void followTextViewGeometry();
    void updateParagraphInfoButtonImages(const TextRangeAnchors &anchors,
                                         const std::optional<TextRangeAnchors> &selectionAnchors);

    QPointer<SectionTextView> m_textView;
    SpringButton *m_paragraphInfoButton = nullptr;
    int m_animatedHides = 0;
};

} // namespace ondrix
