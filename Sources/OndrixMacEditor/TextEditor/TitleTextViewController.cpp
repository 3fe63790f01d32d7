#include "OndrixMacEditor/TextEditor/TitleTextViewController.h"

namespace ondrix {

TitleTextViewProtocol::~TitleTextViewProtocol() = default;
TitleTextViewControllerDelegate::~TitleTextViewControllerDelegate() = default;

TitleTextViewController::TitleTextViewController(std::shared_ptr<TitleTextViewProtocol> titleTextView)
    : m_titleTextView(std::move(titleTextView)) {}

QString TitleTextViewController::title() const { return m_titleTextView->string(); }

void TitleTextViewController::setTitle(const std::optional<QString> &title) {
    m_titleTextView->setString(title.value_or(QString()));
}

void TitleTextViewController::textDidChange() {
    if (const auto owner = delegate())
        owner->titleTextDidChange(false);
}

void TitleTextViewController::textDidEndEditing() {
    if (const auto owner = delegate())
        owner->titleDidEndEditing(m_titleTextView->didEndEditingUsingReturn());
}

} // namespace ondrix
