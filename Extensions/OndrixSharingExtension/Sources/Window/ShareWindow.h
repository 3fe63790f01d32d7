#pragma once
#include "OndrixShareKitExport.h"
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <utility>
#include <vector>
#include "OndrixMacEditor/TextEditor/TitleTextViewController.h"
#include "Sources/Controller/AlertPresenter.h"
#include "Sources/Controller/ShareViewPort.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QToolButton;

namespace ondrix {

class BlurView;
class DotButton;
class ElidingLabel;
class FlatButton;
class SectionTextView;
class SectionTextViewInspectorController;
class ShareViewController;
class SharingOverlayView;
class TextViewFrameView;
class TitleTextView;

/// The title editor as its controller sees it.
class ONDRIX_SHARE_KIT_EXPORT TitleTextViewAdapter : public TitleTextViewProtocol {
public:
    explicit TitleTextViewAdapter(TitleTextView *view) : m_view(view) {}
    [[nodiscard]] QString string() const override;
    void setString(const QString &string) override;
    [[nodiscard]] bool didEndEditingUsingReturn() const override;

private:
    TitleTextView *m_view;
};

/// Modal warnings as message boxes over the share window.
class ONDRIX_SHARE_KIT_EXPORT MessageBoxAlertPresenter : public AlertPresenter {
public:
    explicit MessageBoxAlertPresenter(QWidget *parent) : m_parent(parent) {}
    int runModal(const AlertRequest &alert) override;

private:
    QWidget *m_parent;
};

/// The share window: the header with the destination and the Cancel and
/// Save/Done buttons; below it the body, whose top band holds the note's own
/// header (the dot button and the title, the title's first line flowing
/// around the dot) and whose bottom band lies under the footer that tells
/// what was shared, with its Insert and action buttons. Both bands are the
/// body's content insets, so the text is shown and scrolled between them.
class ONDRIX_SHARE_KIT_EXPORT ShareWindow : public QWidget, public ShareViewPort {
public:
    explicit ShareWindow(QWidget *parent = nullptr);
    ~ShareWindow() override;

    /// The controller the window's buttons, keys and editors report to; held
    /// weakly, as the controller holds the window's parts.
    void setController(std::weak_ptr<ShareViewController> controller) { m_controller = std::move(controller); }
    [[nodiscard]] std::shared_ptr<ShareViewController> controller() const { return m_controller.lock(); }

    [[nodiscard]] SectionTextView *bodyView() const { return m_body; }
    [[nodiscard]] TitleTextView *titleView() const { return m_title; }
    [[nodiscard]] TextViewFrameView *titleFrameView() const { return m_titleFrame; }
    [[nodiscard]] QWidget *sectionHeaderView() const { return m_sectionHeader; }
    [[nodiscard]] DotButton *dotButton() const { return m_dot; }
    [[nodiscard]] const std::shared_ptr<TitleTextViewAdapter> &titleAdapter() const { return m_titleAdapter; }
    [[nodiscard]] QPushButton *doneButton() const { return m_done; }
    [[nodiscard]] QPushButton *cancelButton() const { return m_cancel; }
    [[nodiscard]] FlatButton *insertButton() const { return m_insert; }
    [[nodiscard]] QToolButton *actionButton() const { return m_action; }
    [[nodiscard]] QPushButton *headerButton() const { return m_header; }
    [[nodiscard]] QLabel *chevronImageView() const { return m_chevron; }
    [[nodiscard]] BlurView *headerBlurView() const { return m_headerBlur; }
    [[nodiscard]] BlurView *footerBlurView() const { return m_footer; }
    [[nodiscard]] QWidget *headerSeparator() const { return m_headerSeparator; }
    [[nodiscard]] QWidget *footerSeparator() const { return m_footerSeparator; }
    /// What was shared, on one line cut to the footer's width.
    [[nodiscard]] ElidingLabel *footerLabel() const { return m_footerLabel; }
    [[nodiscard]] QLabel *footerImage() const { return m_footerImage; }
    /// The welcome overlay while it is shown.
    [[nodiscard]] QWidget *overlay() const;
    /// The bar under the header that shows how far a save is.
    [[nodiscard]] QProgressBar *saveProgressBar() const { return m_saveProgress; }

    /// The bottom content inset of the body: the footer's band.
    static constexpr int footerHeight = 45;
    /// The distance of the title from the top of the note's header.
    static constexpr int titleTop = 12;

    /// Opaque header and footer fills in place of translucent ones, as the
    /// desktop's accessibility setting asks; off unless set.
    [[nodiscard]] bool reducesTransparency() const { return m_reducesTransparency; }
    void setReducesTransparency(bool reduces);

    /// Runs when the window manager closes the window (the request is cancelled).
    std::function<void()> onClose;
    /// Runs `step` once, right after the window's first frame is on the
    /// screen; the window must have been shown.
    void afterFirstFrame(std::function<void()> step);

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
    void makeTitleFirstResponder() override;
    void scrollSelectionToVisible() override;
    void setupTitleTextView(const ScreenSectionStyleSheet &styleSheet) override;
    void updateTextViewInsets() override;
    void showSaveProgress(std::optional<double> fraction) override;
    void showNoteLoading(bool loading) override;
    /// Whether the window waits for the note it reopens.
    [[nodiscard]] bool showsNoteLoading() const { return m_noteLoading; }
    /// Takes the current theme's colours (also after every theme change).
    void updateAppearance();
    /// Lays the body out and draws it again: attachment pictures that were
    /// still being rendered replace their placeholders.
    void redrawAttachmentPictures();
    /// The formatting panel the body shows for a paragraph.
    [[nodiscard]] static SectionTextViewInspectorController *makeSectionTextViewInspector();

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    /// Tab reaching the window (not taken by the body or the title) is the
    /// share controller's: it moves into the title.
    bool focusNextPrevChild(bool next) override;
    /// The editors' key equivalents go to the share commands before the
    /// text views' own key handling; the body's bands follow its size.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    /// A click on the button runs the action on the controller.
    template <typename Button, typename Signal>
    void sendAction(Button *button, Signal signal, void (ShareViewController::*action)());
    void buildHeader();
    void buildSectionHeader();
    void buildFooter();
    /// Places the body, the note's header inside its top band and the footer over its bottom band.
    void layoutContent();
    [[nodiscard]] bool handleEditorKey(QObject *watched, QEvent *event);
    /// Keeps a key typed into an editor while the note is read; whether kept.
    [[nodiscard]] bool keepKeyWhileLoading(QObject *watched, QEvent *event);
    /// Ends the wait of the body's layout for a note that arrived.
    void copyArrivedNoteIntoLayout();
    /// The editors take edits unless a save runs or the note is read.
    void updateEditorsTakeInput();

    std::weak_ptr<ShareViewController> m_controller;
    BlurView *m_headerBlur = nullptr;
    QPushButton *m_header = nullptr;
    QLabel *m_chevron = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_done = nullptr;
    QWidget *m_headerSeparator = nullptr;
    QProgressBar *m_saveProgress = nullptr;
    /// Whether Done and Insert took input before a save started.
    std::optional<std::pair<bool, bool>> m_enabledBeforeSave;
    QWidget *m_sectionHeader = nullptr;
    DotButton *m_dot = nullptr;
    TextViewFrameView *m_titleFrame = nullptr;
    TitleTextView *m_title = nullptr;
    std::shared_ptr<TitleTextViewAdapter> m_titleAdapter;
    SectionTextView *m_body = nullptr;
    BlurView *m_footer = nullptr;
    QWidget *m_footerSeparator = nullptr;
    QLabel *m_footerImage = nullptr;
    ElidingLabel *m_footerLabel = nullptr;
    FlatButton *m_insert = nullptr;
    QToolButton *m_action = nullptr;
    static constexpr int overlayBottomInset = 95;
    QPointer<SharingOverlayView> m_overlay;
    QWidget *m_content = nullptr;
    /// The dot's offset below the title's top, from the body's text size.
    int m_dotOffset = 4;
    bool m_reducesTransparency = false;
    std::optional<SharedItemsStatus> m_sharedItemsStatus;
    bool m_layingOut = false;
    bool m_noteLoading = false;
    /// Keys typed into an editor while the note was read, for that editor.
    std::vector<std::pair<QPointer<QObject>, std::unique_ptr<QEvent>>> m_keysWhileLoading;
};

} // namespace ondrix
