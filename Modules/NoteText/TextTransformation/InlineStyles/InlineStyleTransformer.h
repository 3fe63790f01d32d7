#pragma once
#include "OndrixNoteTextExport.h"
#include <optional>
#include "Platform/Text/RegularExpression.h"
#include "Models/InlineStyle.h"
#include "TextTransformation/Transformers/ParagraphAttributeTransformer.h"

namespace ondrix {

/// The base of the transformers of character styles. Towards the editor it
/// gives every run of its style the style's display attributes; back towards
/// the note it turns typed markup (asterisks around bold text, backquotes
/// around code) into the style's attribute and removes the markers, then
/// removes the display attributes again, so stored text carries only the
/// plain style attributes.
class ONDRIX_NOTE_TEXT_EXPORT InlineStyleTransformer : public ParagraphAttributeTransformer {
public:
    explicit InlineStyleTransformer(std::shared_ptr<SectionStyleSheet> sectionStyleSheet);

    /// `none` here; each subclass names its own.
    [[nodiscard]] virtual InlineStyle inlineStyle() const;

    /// The markup expression: the one set, else the compiled form of the
    /// markup pattern (see setMarkup), none without either.
    [[nodiscard]] std::optional<platform::RegularExpression> markdownRegularExpression() const;
    void setMarkdownRegularExpression(const std::optional<platform::RegularExpression> &expression) {
        m_markdownRegularExpression = expression;
        m_markupPattern.clear();
        m_markupCharacters.clear();
    }
    [[nodiscard]] std::optional<qsizetype> markdownRegularExpressionContentGroup() const {
        return m_markdownRegularExpressionContentGroup;
    }
    void setMarkdownRegularExpressionContentGroup(std::optional<qsizetype> group) {
        m_markdownRegularExpressionContentGroup = group;
    }

    /// Turns markup into the style, from the last match to the first.
    virtual void replaceMarkdownMatches(platform::MutableAttributedString &in);

    void transformToView(platform::MutableAttributedString &text, const ParagraphStyle &paragraphStyle,
                         std::span<const Paragraph> precedingParagraphs) override;
    void transformFromView(platform::MutableAttributedString &text, ParagraphStyle &paragraphStyle) override;
    /// The base keys without the widget keys.
    [[nodiscard]] QList<QString> markdownBlockingAttributeKeys() const override;

protected:
    /// Sets the markup pattern and its content group. The expression is
    /// compiled (once per process) when a text holds one of `characters`, one
    /// of which every match holds: most paragraphs have no markup, and the
    /// first ICU expression a process compiles costs it about a millisecond.
    void setMarkup(const QString &pattern, qsizetype contentGroup, QStringView characters);

private:
    std::optional<platform::RegularExpression> m_markdownRegularExpression;
    QString m_markupPattern;
    QString m_markupCharacters;
    std::optional<qsizetype> m_markdownRegularExpressionContentGroup;
};

/// Two asterisks or two underscores on each side.
class ONDRIX_NOTE_TEXT_EXPORT BoldTransformer : public InlineStyleTransformer {
public:
    explicit BoldTransformer(std::shared_ptr<SectionStyleSheet> sectionStyleSheet);
    [[nodiscard]] InlineStyle inlineStyle() const override { return InlineStyle::bold; }
    [[nodiscard]] static const QString &markdownPattern();
};

/// One asterisk or one underscore on each side, outside words.
class ONDRIX_NOTE_TEXT_EXPORT ItalicTransformer : public InlineStyleTransformer {
public:
    explicit ItalicTransformer(std::shared_ptr<SectionStyleSheet> sectionStyleSheet);
    [[nodiscard]] InlineStyle inlineStyle() const override { return InlineStyle::italic; }
    [[nodiscard]] static const QString &markdownPattern();
};

/// One backquote on each side.
class ONDRIX_NOTE_TEXT_EXPORT FixedWidthFontTransformer : public InlineStyleTransformer {
public:
    explicit FixedWidthFontTransformer(std::shared_ptr<SectionStyleSheet> sectionStyleSheet);
    [[nodiscard]] InlineStyle inlineStyle() const override { return InlineStyle::fixedWidth; }
    [[nodiscard]] static const QString &markdownPattern();
};

/// Two tildes on each side.
class ONDRIX_NOTE_TEXT_EXPORT StrikethroughTransformer : public InlineStyleTransformer {
public:
    explicit StrikethroughTransformer(std::shared_ptr<SectionStyleSheet> sectionStyleSheet);
    [[nodiscard]] InlineStyle inlineStyle() const override { return InlineStyle::strikethrough; }
    [[nodiscard]] static const QString &markdownPattern();
};

/// No markup.
class ONDRIX_NOTE_TEXT_EXPORT UnderlineTransformer : public InlineStyleTransformer {
public:
    using InlineStyleTransformer::InlineStyleTransformer;
    [[nodiscard]] InlineStyle inlineStyle() const override { return InlineStyle::underline; }
};

/// No markup.
class ONDRIX_NOTE_TEXT_EXPORT SuperscriptTransformer : public InlineStyleTransformer {
public:
    using InlineStyleTransformer::InlineStyleTransformer;
    [[nodiscard]] InlineStyle inlineStyle() const override { return InlineStyle::superscript; }
};

/// No markup.
class ONDRIX_NOTE_TEXT_EXPORT SubscriptTransformer : public InlineStyleTransformer {
public:
    using InlineStyleTransformer::InlineStyleTransformer;
    [[nodiscard]] InlineStyle inlineStyle() const override { return InlineStyle::subscriptStyle; }
};

} // namespace ondrix
