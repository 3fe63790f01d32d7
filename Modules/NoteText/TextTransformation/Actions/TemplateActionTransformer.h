#pragma once
#include "OndrixNoteTextExport.h"
#include <QStringList>
#include <functional>
#include <optional>
#include "Platform/Values/AttributedString.h"
#include "TextTransformation/Actions/TextAction.h"
#include "TextTransformation/Transformers/ParagraphAttributeTransformer.h"

namespace ondrix {

/// The base of the transformers that replace typed actions with what they
/// stand for, back towards the note (never in preformatted paragraphs or
/// after a deletion, never inside links, tags, people, reminders or
/// fixed-width text).
class ONDRIX_NOTE_TEXT_EXPORT TemplateActionTransformer : public ParagraphAttributeTransformer {
public:
    using ParagraphAttributeTransformer::ParagraphAttributeTransformer;

    /// When set, an action that cannot be resolved is removed instead of kept.
    [[nodiscard]] bool replaceByEmptyStringIfNeeded() const { return m_replaceByEmptyStringIfNeeded; }
    void setReplaceByEmptyStringIfNeeded(bool replace) { m_replaceByEmptyStringIfNeeded = replace; }

    /// Marks the text a provider put in place of an action. Actions inside
    /// it are never executed: a template filled in two rounds must not run a
    /// "\clipboard" or "\date" that arrived with shared or copied content.
    /// The name begins with "_", so normalised note text never keeps it.
    [[nodiscard]] static const QString &insertedContentAttributeKey();

    /// The base keys and the provider-inserted content.
    [[nodiscard]] QList<QString> markdownBlockingAttributeKeys() const override;

    /// The action names this transformer handles; none here.
    [[nodiscard]] virtual QStringList supportedActions() const;
    /// Finds the supported actions and replaces them.
    virtual void transformActionsFromView(platform::MutableAttributedString &in);
    /// Replaces the actions (given last first); whether the text changed.
    virtual bool replaceActions(const QList<TextAction> &actions, platform::MutableAttributedString &in);

    void transformToView(platform::MutableAttributedString &text, const ParagraphStyle &paragraphStyle,
                         std::span<const Paragraph> precedingParagraphs) override;
    void transformFromView(platform::MutableAttributedString &text, ParagraphStyle &paragraphStyle) override;

protected:
    /// The actions the pass may replace or highlight, in text order.
    [[nodiscard]] QList<TextAction> retained(const QList<TextAction> &actions,
                                             const platform::AttributedString &in) const;

private:
    bool m_replaceByEmptyStringIfNeeded = false;
};

/// Executes the text commands date, time and now wherever they are typed.
class ONDRIX_NOTE_TEXT_EXPORT ActionTransformer : public TemplateActionTransformer {
public:
    using TemplateActionTransformer::TemplateActionTransformer;
    void transformActionsFromView(platform::MutableAttributedString &in) override;
};

/// Replaces "event-title", "event-date" and "event-notes" in notes made
/// from templates.
class ONDRIX_NOTE_TEXT_EXPORT EventTransformer : public TemplateActionTransformer {
public:
    using Provider = std::function<std::optional<QString>(const TextAction &)>;
    using TemplateActionTransformer::TemplateActionTransformer;
    [[nodiscard]] const Provider &eventProvider() const { return m_eventProvider; }
    void setEventProvider(Provider provider) { m_eventProvider = std::move(provider); }
    [[nodiscard]] QStringList supportedActions() const override;
    bool replaceActions(const QList<TextAction> &actions, platform::MutableAttributedString &in) override;

private:
    Provider m_eventProvider;
};

/// Replaces "clipboard" with the clipboard's text.
class ONDRIX_NOTE_TEXT_EXPORT ClipboardTransformer : public TemplateActionTransformer {
public:
    using Provider = std::function<std::optional<QString>(const TextAction &)>;
    using TemplateActionTransformer::TemplateActionTransformer;
    [[nodiscard]] const Provider &contentProvider() const { return m_contentProvider; }
    void setContentProvider(Provider provider) { m_contentProvider = std::move(provider); }
    [[nodiscard]] QStringList supportedActions() const override;
    bool replaceActions(const QList<TextAction> &actions, platform::MutableAttributedString &in) override;

private:
    Provider m_contentProvider;
};

/// Replaces "shared-content" with the content shared into the application,
/// keeping its attributes.
class ONDRIX_NOTE_TEXT_EXPORT SharedContentTransformer : public TemplateActionTransformer {
public:
    using Provider = std::function<std::optional<platform::AttributedString>(const TextAction &)>;
    using TemplateActionTransformer::TemplateActionTransformer;
    [[nodiscard]] const Provider &sharedContentProvider() const { return m_sharedContentProvider; }
    void setSharedContentProvider(Provider provider) { m_sharedContentProvider = std::move(provider); }
    [[nodiscard]] QStringList supportedActions() const override;
    bool replaceActions(const QList<TextAction> &actions, platform::MutableAttributedString &in) override;

private:
    Provider m_sharedContentProvider;
};

} // namespace ondrix
