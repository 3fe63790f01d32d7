#pragma once
#include <QHash>
#include <QList>
#include <functional>
#include <memory>
#include "Editing/SectionTextViewProtocol.h"

namespace ondrix {

class FixedMetricTextLayout;
class SectionTextViewEditor;

/// A section text view without a screen: the text, a selection, typing
/// attributes and a fixed-metric layout. It hosts an editor the way the
/// on-screen view does: before a typed or deleted range is replaced it
/// records the paragraphs of the selection as edited, raises the editor's
/// edit-processing count around the change and lowers it on the main queue's
/// next turn, and then tells the editor's delegate that the text changed.
/// Selection changes go through the editor's selection handling as the
/// on-screen view's delegate callbacks do.
class HeadlessSectionTextView : public SectionTextViewProtocol {
public:
    explicit HeadlessSectionTextView(qreal characterWidth = 8, qreal lineHeight = 20, qreal lineWidth = 400);
    ~HeadlessSectionTextView() override;

    [[nodiscard]] std::shared_ptr<SectionTextViewEditor> sectionTextViewEditor() const { return m_editor.lock(); }
    void setSectionTextViewEditor(const std::shared_ptr<SectionTextViewEditor> &editor) override { m_editor = editor; }

    [[nodiscard]] bool movingToBeginningOfTextUnit() const override { return false; }
    [[nodiscard]] std::shared_ptr<platform::MutableAttributedString> getTextStorage() const override {
        return m_textStorage;
    }
    [[nodiscard]] std::unique_ptr<SectionTransformer> getSectionTransformer() const override;
    [[nodiscard]] QVariantMap typingAttributes() const override { return m_typingAttributes; }
    /// Filtered by the attached editor.
    void setTypingAttributes(const QVariantMap &typingAttributes) override;
    [[nodiscard]] const SectionTextLayout &getLayout() const override;
    [[nodiscard]] const FixedMetricTextLayout &fixedMetricLayout() const { return *m_layout; }
    [[nodiscard]] platform::Range selectedRange() const override { return m_selectedRange; }
    void setSelectedRange(platform::Range range) override;
    [[nodiscard]] bool isFirstResponder() const override { return m_isFirstResponder; }
    void setIsFirstResponder(bool isFirstResponder) { m_isFirstResponder = isFirstResponder; }
    void updateWidgetLayout() override { ++m_widgetLayoutUpdates; }
    [[nodiscard]] int widgetLayoutUpdates() const { return m_widgetLayoutUpdates; }
    void didRestoreInsertionPoint() override {}
    [[nodiscard]] bool hasMarkedText() const override { return false; }
    [[nodiscard]] qreal verticalOffset(qsizetype ofCharacterAt) const override;
    QList<platform::Range> detectLinksIfEnabled() override;
    [[nodiscard]] std::shared_ptr<TextViewWidget> widgetView(const QString &withIdentifier) const override {
        return m_widgetViews.value(withIdentifier);
    }
    /// Shows a view for the widget of that identifier (none: hides it).
    void setWidgetView(const QString &identifier, std::shared_ptr<TextViewWidget> view) {
        if (view)
            m_widgetViews.insert(identifier, std::move(view));
        else
            m_widgetViews.remove(identifier);
    }
    bool automaticLinkDetectionEnabled = false;

    void showTokenMenu(qsizetype at) override { m_presentations.append({QStringLiteral("tokenMenu"), at}); }
    void showReminderEditor(qsizetype at) override { m_presentations.append({QStringLiteral("reminderEditor"), at}); }
    void showTokenAlternatives(qsizetype at) override {
        m_presentations.append({QStringLiteral("tokenAlternatives"), at});
    }
    void showFileAttachmentInfo(qsizetype at) override {
        m_presentations.append({QStringLiteral("fileAttachmentInfo"), at});
    }
    void showFileAttachmentPreview(qsizetype at) override {
        m_presentations.append({QStringLiteral("fileAttachmentPreview"), at});
    }
    void showInfoForTag(qsizetype at) override { m_presentations.append({QStringLiteral("tagInfo"), at}); }
    void showInfoForPerson(qsizetype at) override { m_presentations.append({QStringLiteral("personInfo"), at}); }
    struct Presentation {
        QString request;
        qsizetype location = 0;
        friend bool operator==(const Presentation &, const Presentation &) = default;
    };
    [[nodiscard]] const QList<Presentation> &presentations() const { return m_presentations; }

    // Keystrokes.
    /// Replaces the selection with `text` in the typing attributes and puts
    /// the insertion point after it.
    void insertText(const QString &text);
    /// Deletes the selection, or the character before an insertion point;
    /// an attached editor performs it.
    void deleteBackward();
    /// Runs what the main queue holds (outside an event loop).
    void runMainQueue();
    /// A selection change made by the user: filtered by the editor, then
    /// handled as changed.
    void changeSelection(platform::Range to);

private:
    void replace(platform::Range range, const QString &text);

    std::weak_ptr<SectionTextViewEditor> m_editor;
    std::shared_ptr<platform::MutableAttributedString> m_textStorage;
    std::unique_ptr<FixedMetricTextLayout> m_layout;
    QVariantMap m_typingAttributes;
    platform::Range m_selectedRange{0, 0};
    bool m_isFirstResponder = true;
    int m_widgetLayoutUpdates = 0;
    QList<Presentation> m_presentations;
    QHash<QString, std::shared_ptr<TextViewWidget>> m_widgetViews;
};

} // namespace ondrix
