#pragma once
#include <QWidget>
#include <memory>

namespace ondrix {

class HeadlessSectionTextView;

/// The seam where the body text view goes: until the real Qt text view is
/// there, this least stand-in shows the body's text model (the headless
/// view the editor works on) as plain wrapped text with a caret, and passes
/// typing, Backspace, Return and the key equivalents to the editor. It
/// draws no styles, tokens or attachments.
class StandInBodyTextView : public QWidget {
public:
    explicit StandInBodyTextView(QWidget *parent = nullptr);
    ~StandInBodyTextView() override;

    [[nodiscard]] const std::shared_ptr<HeadlessSectionTextView> &model() const { return m_model; }
    void moveInsertionPointToEnd();

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    bool event(QEvent *event) override;

private:
    std::shared_ptr<HeadlessSectionTextView> m_model;
};

} // namespace ondrix
