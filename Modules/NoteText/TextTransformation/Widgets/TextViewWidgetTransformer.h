#pragma once
#include "OndrixNoteTextExport.h"
#include <QByteArray>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>
#include "Models/InlineMetadata.h"
#include "Platform/Text/RegularExpression.h"
#include "TextTransformation/Transformers/ParagraphAttributeTransformer.h"
#include "TextTransformation/Widgets/TextViewWidgetModel.h"

namespace ondrix {

/// Converts an in-text widget between its stored form (one space carrying
/// the widget's metadata) and its editor form (one widget character carrying
/// the widget's type, data and identifier), and turns typed markup into a
/// widget. Subclasses name the metadata, the type and the model.
class ONDRIX_NOTE_TEXT_EXPORT TextViewWidgetTransformer : public ParagraphAttributeTransformer {
public:
    using ParagraphAttributeTransformer::ParagraphAttributeTransformer;

    [[nodiscard]] virtual InlineMetadata::AttributeKey metadataAttributeKey() const;
    [[nodiscard]] virtual TextViewWidgetType widgetType() const;
    [[nodiscard]] virtual std::unique_ptr<TextViewWidgetModel> model(const QVariantMap &fromAttributes) const;
    /// The stored attributes of a widget's data.
    [[nodiscard]] virtual QVariantMap attributes(const QByteArray &fromWidgetData) const;

    /// The markup expression: the one set, else the compiled form of the
    /// markup pattern (see setMarkup), none without either.
    [[nodiscard]] std::optional<platform::RegularExpression> markdownRegularExpression() const;
    void setMarkdownRegularExpression(const std::optional<platform::RegularExpression> &expression) {
        m_markdownRegularExpression = expression;
        m_markupPattern.clear();
        m_markupCharacters.clear();
    }

    virtual void replaceMarkdownMatches(platform::MutableAttributedString &in);
    [[nodiscard]] virtual platform::MutableAttributedString widgetAttributedString(const QVariantMap &fromAttributes) const;

    void transformToView(platform::MutableAttributedString &text, const ParagraphStyle &paragraphStyle,
                         std::span<const Paragraph> precedingParagraphs) override;
    void transformFromView(platform::MutableAttributedString &text, ParagraphStyle &paragraphStyle) override;

protected:
    /// Sets the markup pattern, compiled (once per process) when a text holds
    /// one of `characters`, one of which every match holds: most texts have
    /// no markup, and the first ICU expression a process compiles costs it
    /// about a millisecond.
    void setMarkup(const QString &pattern, platform::RegularExpression::Options options, QStringView characters);

private:
    std::optional<platform::RegularExpression> m_markdownRegularExpression;
    QString m_markupPattern;
    platform::RegularExpression::Options m_markupOptions;
    QString m_markupCharacters;
};

/// Horizontal rules: a line holding only three or more hyphens, asterisks or
/// equals signs (or an em dash and a hyphen) becomes one.
class ONDRIX_NOTE_TEXT_EXPORT HorizontalRuleTransformer : public TextViewWidgetTransformer {
public:
    explicit HorizontalRuleTransformer(std::shared_ptr<SectionStyleSheet> sectionStyleSheet);
    [[nodiscard]] static const QString &markdownPattern();
    /// The height of a rule at the style sheet's text spacing.
    [[nodiscard]] double ruleHeight() const;

    [[nodiscard]] InlineMetadata::AttributeKey metadataAttributeKey() const override {
        return InlineMetadata::AttributeKey::horizontalRule;
    }
    [[nodiscard]] TextViewWidgetType widgetType() const override { return TextViewWidgetType::horizontalRule; }
    [[nodiscard]] std::unique_ptr<TextViewWidgetModel> model(const QVariantMap &fromAttributes) const override;
    [[nodiscard]] QVariantMap attributes(const QByteArray &fromWidgetData) const override;
};

/// Calls the handler with the data and location of every widget character
/// of the type. A second widget with the same data, or widget attributes
/// without data or attachment, lose their widget attributes.
ONDRIX_NOTE_TEXT_EXPORT void enumerateWidgets(TextViewWidgetType ofType, platform::MutableAttributedString &in,
                      const std::function<void(const QByteArray &data, qsizetype location)> &handler);

} // namespace ondrix
