#pragma once
#include "OndrixExchangeExport.h"
#include <QVariantMap>
#include <optional>
#include "ImportExport/Markup/ENMLState.h"
#include "ImportExport/Markup/MarkupElement.h"

namespace ondrix {

/// The CSS declarations of one attribute ("property: value; …"), property to
/// value; declarations that do not split into exactly two parts at ":" are
/// dropped, and a later declaration of a property wins.
[[nodiscard]] ONDRIX_EXCHANGE_EXPORT QHash<QString, QString> styleProperties(const MarkupAttributes &from, const QString &attribute);

/// An inline element: its text carries the element's own inline styles (from
/// its name and its CSS) and font size.
class ONDRIX_EXCHANGE_EXPORT ENMLStyledElement : public MarkupElement<ENMLState> {
public:
    ENMLStyledElement(const QString &kind, const MarkupAttributes &attributes, MarkupParser<ENMLState> &parser);
    void add(const QString &text, MarkupParser<ENMLState> &parser) override;
    using MarkupElement<ENMLState>::add;

    [[nodiscard]] const QVariantMap &style() const { return m_style; }

protected:
    struct DeferredStyle {};
    /// For blocks, which end the paragraph before them before reading their style.
    ENMLStyledElement(const QString &kind, const MarkupAttributes &attributes, MarkupParser<ENMLState> &parser,
                      DeferredStyle)
        : MarkupElement<ENMLState>(kind, attributes, parser) {}

    QVariantMap m_style;
};

/// A link: with `ENMLState::readsLinks`, the text inside it links to its
/// `href` when that is a web or mail address (`isOpenableLink`, files
/// excepted); otherwise a plain styled element.
class ONDRIX_EXCHANGE_EXPORT ENMLLinkElement : public ENMLStyledElement {
public:
    ENMLLinkElement(const QString &kind, const MarkupAttributes &attributes, MarkupParser<ENMLState> &parser);
    std::optional<QVariant> valueForParser(MarkupParser<ENMLState> &parser) override;

private:
    bool m_opened = false;
};

/// A block: it ends the paragraph before it and the one inside it, and its
/// block context (heading, indent, code block) holds while it is open.
class ONDRIX_EXCHANGE_EXPORT ENMLParagraphElement : public ENMLStyledElement {
public:
    ENMLParagraphElement(const QString &kind, const MarkupAttributes &attributes, MarkupParser<ENMLState> &parser);
    std::optional<QVariant> valueForParser(MarkupParser<ENMLState> &parser) override;

private:
    ENMLState::StyleState m_savedStyleState;
};

/// A list: one level deeper when inside another list.
class ONDRIX_EXCHANGE_EXPORT ENMLBulletListElement : public ENMLParagraphElement {
public:
    ENMLBulletListElement(const QString &kind, const MarkupAttributes &attributes, MarkupParser<ENMLState> &parser)
        : ENMLBulletListElement(kind, attributes, parser, ListStyle::bulleted) {}

protected:
    ENMLBulletListElement(const QString &kind, const MarkupAttributes &attributes, MarkupParser<ENMLState> &parser,
                          ListStyle listStyle);
};

class ONDRIX_EXCHANGE_EXPORT ENMLNumberedListElement : public ENMLBulletListElement {
public:
    ENMLNumberedListElement(const QString &kind, const MarkupAttributes &attributes, MarkupParser<ENMLState> &parser)
        : ENMLBulletListElement(kind, attributes, parser, ListStyle::numbered) {}
};

/// A check box: makes the pending paragraph a checklist item.
class ONDRIX_EXCHANGE_EXPORT ENMLToDoElement : public MarkupElement<ENMLState> {
public:
    ENMLToDoElement(const QString &kind, const MarkupAttributes &attributes, MarkupParser<ENMLState> &parser);
};

/// An attached resource at the current place of the pending text.
class ONDRIX_EXCHANGE_EXPORT ENMLAttachmentElement : public MarkupElement<ENMLState> {
public:
    ENMLAttachmentElement(const QString &kind, const MarkupAttributes &attributes, MarkupParser<ENMLState> &parser);

    std::optional<QString> hash;
    std::optional<QString> type;
};

} // namespace ondrix
