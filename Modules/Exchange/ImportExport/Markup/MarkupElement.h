#pragma once
#include "OndrixExchangeExport.h"
#include <QByteArray>
#include <QByteArrayList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <memory>
#include <optional>
#include "ImportExport/Markup/ParserAdaptor.h"

namespace ondrix {

template <typename State>
class MarkupParser;

/// One element of a document being read. It lives from its start tag to its
/// end tag, is told the text, data blocks and finished child values found
/// directly inside it, and hands a value of its own to its parent when it
/// ends. The base keeps its name and ignores everything else.
template <typename State>
class ONDRIX_EXCHANGE_EXPORT MarkupElement : public std::enable_shared_from_this<MarkupElement<State>> {
public:
    MarkupElement(const QString &kind, const MarkupAttributes &attributes, MarkupParser<State> &parser)
        : m_kind(kind) {
        Q_UNUSED(attributes)
        Q_UNUSED(parser)
    }
    virtual ~MarkupElement() = default;
    MarkupElement(const MarkupElement &) = delete;
    MarkupElement &operator=(const MarkupElement &) = delete;

    /// The element name that created it.
    [[nodiscard]] const QString &kind() const { return m_kind; }

    virtual void add(const QString &text, MarkupParser<State> &parser) {
        Q_UNUSED(text)
        Q_UNUSED(parser)
    }
    /// The value of a finished child, under the name its end tag gave.
    virtual void add(const QVariant &value, const QString &forKey, MarkupParser<State> &parser) {
        Q_UNUSED(value)
        Q_UNUSED(forKey)
        Q_UNUSED(parser)
    }
    virtual void add(const QByteArray &data, MarkupParser<State> &parser) {
        Q_UNUSED(data)
        Q_UNUSED(parser)
    }
    /// What the parent receives; none when it should receive nothing. The
    /// base hands over the element itself.
    virtual std::optional<QVariant> valueForParser(MarkupParser<State> &parser) {
        Q_UNUSED(parser)
        return QVariant::fromValue(this->shared_from_this());
    }

private:
    QString m_kind;
};

/// The two keys a dictionary element reserves for its texts and data blocks.
struct ONDRIX_EXCHANGE_EXPORT DictionaryElementKeys {
    static QString text() { return QStringLiteral("_text_"); }
    static QString data() { return QStringLiteral("_data_"); }
};

/// The element that turns any markup into nested dictionaries: attributes and
/// child values by name, texts and data blocks in order.
template <typename State>
class ONDRIX_EXCHANGE_EXPORT DictionaryElement : public MarkupElement<State> {
public:
    DictionaryElement(const QString &kind, const MarkupAttributes &attributes, MarkupParser<State> &parser)
        : MarkupElement<State>(kind, attributes, parser) {
        for (auto it = attributes.cbegin(); it != attributes.cend(); ++it)
            m_values.insert(it.key(), it.value());
    }

    [[nodiscard]] const QVariantMap &values() const { return m_values; }
    [[nodiscard]] const QStringList &text() const { return m_text; }
    [[nodiscard]] const QByteArrayList &data() const { return m_data; }

    void add(const QString &text, MarkupParser<State> &) override { m_text.append(text); }
    /// A second child of the same name replaces the first.
    void add(const QVariant &value, const QString &forKey, MarkupParser<State> &) override {
        m_values.insert(forKey, value);
    }
    void add(const QByteArray &data, MarkupParser<State> &) override { m_data.append(data); }

    /// Without attributes or children: the one text or data block, the list
    /// of them when there are several, else an empty dictionary. Otherwise
    /// the dictionary with "_data_" and "_text_" lists added when there are any.
    std::optional<QVariant> valueForParser(MarkupParser<State> &) override {
        if (m_values.isEmpty()) {
            if (m_data.isEmpty()) {
                if (m_text.size() == 1)
                    return QVariant(m_text.constFirst());
                if (m_text.size() > 1)
                    return QVariant(m_text);
                return QVariant(QVariantMap());
            }
            if (m_text.isEmpty())
                return m_data.size() == 1 ? QVariant(m_data.constFirst()) : QVariant::fromValue(m_data);
        }
        QVariantMap result = m_values;
        if (!m_data.isEmpty())
            result.insert(DictionaryElementKeys::data(), QVariant::fromValue(m_data));
        if (!m_text.isEmpty())
            result.insert(DictionaryElementKeys::text(), QVariant(m_text));
        return QVariant(result);
    }

private:
    QVariantMap m_values;
    QStringList m_text;
    QByteArrayList m_data;
};

} // namespace ondrix
