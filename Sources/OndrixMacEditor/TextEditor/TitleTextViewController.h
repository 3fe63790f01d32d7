#pragma once
#include "OndrixMacEditorExport.h"
#include <QString>
#include <memory>
#include <optional>

namespace ondrix {

/// The title editor as its controller needs it: its whole text.
class ONDRIX_MAC_EDITOR_EXPORT TitleTextViewProtocol {
public:
    virtual ~TitleTextViewProtocol();
    [[nodiscard]] virtual QString string() const = 0;
    virtual void setString(const QString &string) = 0;
    /// Whether the last editing ended with the Return key.
    [[nodiscard]] virtual bool didEndEditingUsingReturn() const = 0;
};

/// Told about changes of the title and the end of title editing.
class ONDRIX_MAC_EDITOR_EXPORT TitleTextViewControllerDelegate {
public:
    virtual ~TitleTextViewControllerDelegate();
    virtual void titleTextDidChange(bool relayout) = 0;
    virtual void titleDidEndEditing(bool usingReturn) = 0;
};

/// The small controller of the note's title editor: exposes its text as
/// `title` and reports every change and the end of editing to its delegate,
/// the share controller.
class ONDRIX_MAC_EDITOR_EXPORT TitleTextViewController {
public:
    explicit TitleTextViewController(std::shared_ptr<TitleTextViewProtocol> titleTextView);

    /// The title editor's frame never gets lower than this.
    static constexpr double minimumFrameHeight = 20;

    [[nodiscard]] std::shared_ptr<TitleTextViewControllerDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::shared_ptr<TitleTextViewControllerDelegate> &delegate) { m_delegate = delegate; }
    [[nodiscard]] const std::shared_ptr<TitleTextViewProtocol> &titleTextView() const { return m_titleTextView; }

    [[nodiscard]] QString title() const;
    /// None empties the title editor.
    void setTitle(const std::optional<QString> &title);

    // The title view's text callbacks.
    void textDidBeginEditing() {}
    /// Each change of the text, always without relayout.
    void textDidChange();
    void textDidEndEditing();

private:
    std::weak_ptr<TitleTextViewControllerDelegate> m_delegate;
    std::shared_ptr<TitleTextViewProtocol> m_titleTextView;
};

} // namespace ondrix
