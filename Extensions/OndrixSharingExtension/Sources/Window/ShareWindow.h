#pragma once
#include <QPointer>
#include <QWidget>
#include <functional>
#include "OndrixMacEditor/TextEditor/TitleTextViewController.h"
#include "Sources/Controller/AlertPresenter.h"
#include "Sources/Controller/ShareViewPort.h"

class QLabel;
class QPushButton;

namespace ondrix {

class DotButton;
class SectionTextView;
class SharingOverlayView;
class TextViewFrameView;
class TitleTextView;

/// The title editor as its controller sees it.
class TitleTextViewAdapter : public TitleTextViewProtocol {
public:
    explicit TitleTextViewAdapter(TitleTextView *view) : m_view(view) {}
    [[nodiscard]] QString string() const override;
    void setString(const QString &string) override;
    [[nodiscard]] bool didEndEditingUsingReturn() const override;

private:
    TitleTextView *m_view;
};

/// Modal warnings as message boxes over the share window.
class MessageBoxAlertPresenter : public AlertPresenter {
public:
    explicit MessageBoxAlertPresenter(QWidget *parent) : m_parent(parent) {}
    int runModal(const AlertRequest &alert) override;

private:
    QWidget *m_parent;
};

/// The share window: the header with the destination and the Cancel and
/// Save/Done buttons, the note's dot button and title, the body, and the
/// footer that tells what was shared with its Insert button.
class ShareWindow : public QWidget, public ShareViewPort {
public:
    explicit ShareWindow(QWidget *parent = nullptr);
    ~ShareWindow() override;

    [[nodiscard]] SectionTextView *bodyView() const { return m_body; }
    [[nodiscard]] TitleTextView *titleView() const { return m_title; }
    [[nodiscard]] const std::shared_ptr<TitleTextViewAdapter> &titleAdapter() const { return m_titleAdapter; }
    [[nodiscard]] QPushButton *doneButton() const { return m_done; }
    [[nodiscard]] QPushButton *cancelButton() const { return m_cancel; }
    [[nodiscard]] QPushButton *insertButton() const { return m_insert; }
    [[nodiscard]] QPushButton *headerButton() const { return m_header; }
    [[nodiscard]] QLabel *footerLabel() const { return m_footerLabel; }
    [[nodiscard]] QLabel *footerImage() const { return m_footerImage; }
    /// The welcome overlay while it is shown.
    [[nodiscard]] QWidget *overlay() const;
    [[nodiscard]] QWidget *bodyFrame() const { return m_bodyFrame; }

    /// Runs when the window manager closes the window (the request is cancelled).
    std::function<void()> onClose;

    void setHeaderText(const QString &text) override;
    void showSharedItemsStatus(const SharedItemsStatus &status) override;
    void updateHeaderButtons(DoneButton doneButton, bool doneEnabled) override;
    void setInsertEnabled(bool enabled) override;
    void showSharingOverlay(const QList<DecodedItem::Category> &sharedCategories) override;
    void hideSharingOverlay() override;
    [[nodiscard]] bool dotButtonIsOn() const override;
    void setDotButtonOn(bool on) override;
    void endEditing() override;
    void moveInsertionPointToEndOfBody() override;
    void makeBodyFirstResponder() override;
    void scrollSelectionToVisible() override;

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    /// The editors' key equivalents go to the share commands before the
    /// text views' own key handling.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void applyThemeColours();

    QPushButton *m_header = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_done = nullptr;
    DotButton *m_dot = nullptr;
    TitleTextView *m_title = nullptr;
    std::shared_ptr<TitleTextViewAdapter> m_titleAdapter;
    SectionTextView *m_body = nullptr;
    QWidget *m_footer = nullptr;
    QLabel *m_footerImage = nullptr;
    QLabel *m_footerLabel = nullptr;
    QPushButton *m_insert = nullptr;
    static constexpr int overlayBottomInset = 95;
    QPointer<SharingOverlayView> m_overlay;
    QWidget *m_bodyFrame = nullptr;
    QWidget *m_content = nullptr;
};

} // namespace ondrix
