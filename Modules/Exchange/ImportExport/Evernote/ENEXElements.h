#pragma once
#include "OndrixExchangeExport.h"
#include <QHash>
#include <QStringList>
#include "ImportExport/Evernote/ENEXState.h"
#include "ImportExport/Markup/MarkupElement.h"

namespace ondrix {

/// The root: records the export's application, version and date.
class ONDRIX_EXCHANGE_EXPORT ENEXExportElement : public MarkupElement<ENEXState> {
public:
    ENEXExportElement(const QString &kind, const MarkupAttributes &attributes, MarkupParser<ENEXState> &parser);
};

/// One note: collects its resources by digest and its tags, hands the note to
/// the state when it ends with a title and a body, and skips it otherwise.
class ONDRIX_EXCHANGE_EXPORT ENEXNoteElement : public DictionaryElement<ENEXState> {
public:
    ENEXNoteElement(const QString &kind, const MarkupAttributes &attributes, MarkupParser<ENEXState> &parser);
    void add(const QVariant &value, const QString &forKey, MarkupParser<ENEXState> &parser) override;
    using DictionaryElement<ENEXState>::add;
    std::optional<QVariant> valueForParser(MarkupParser<ENEXState> &parser) override;

    /// The title read so far, when there is one.
    [[nodiscard]] std::optional<QString> title() const;
    /// "\"<title>\"" when there is a title, else the note's position and line.
    [[nodiscard]] QString name() const;

private:
    QHash<QString, ENEXResource> m_resources;
    QStringList m_tags;
    int m_position = 0;
    int m_line = 0;
};

/// The note body: the last character-data section inside it.
class ONDRIX_EXCHANGE_EXPORT ENEXContentElement : public MarkupElement<ENEXState> {
public:
    using MarkupElement<ENEXState>::MarkupElement;
    void add(const QByteArray &data, MarkupParser<ENEXState> &parser) override;
    using MarkupElement<ENEXState>::add;
    std::optional<QVariant> valueForParser(MarkupParser<ENEXState> &parser) override;

private:
    std::optional<QByteArray> m_data;
};

/// A tag name: all its text, possibly empty.
class ONDRIX_EXCHANGE_EXPORT ENEXTagElement : public MarkupElement<ENEXState> {
public:
    using MarkupElement<ENEXState>::MarkupElement;
    void add(const QString &text, MarkupParser<ENEXState> &parser) override;
    using MarkupElement<ENEXState>::add;
    std::optional<QVariant> valueForParser(MarkupParser<ENEXState> &parser) override;

private:
    QString m_tag;
};

/// An attached file: becomes an ENEXResource when it has a MIME type and
/// decodable data; dropped otherwise.
class ONDRIX_EXCHANGE_EXPORT ENEXResourceElement : public DictionaryElement<ENEXState> {
public:
    using DictionaryElement<ENEXState>::DictionaryElement;
    std::optional<QVariant> valueForParser(MarkupParser<ENEXState> &parser) override;
};

/// Base64 data. The text is decoded as it arrives, so a large attachment is
/// held once, decoded, rather than as text as well. Characters outside the
/// base64 alphabet (line breaks, spaces) are skipped; padding anywhere but
/// at the end, or a length that does not end on a whole group, makes the
/// data undecodable and yields no value, as does an encoding other than
/// "base64".
class ONDRIX_EXCHANGE_EXPORT ENEXDataElement : public MarkupElement<ENEXState> {
public:
    ENEXDataElement(const QString &kind, const MarkupAttributes &attributes, MarkupParser<ENEXState> &parser);
    void add(const QString &text, MarkupParser<ENEXState> &parser) override;
    using MarkupElement<ENEXState>::add;
    std::optional<QVariant> valueForParser(MarkupParser<ENEXState> &parser) override;

private:
    void decodePending(bool final);

    QString m_encoding;
    QByteArray m_pending;   // alphabet characters not decoded yet
    QByteArray m_decoded;
    bool m_padded = false;
    bool m_failed = false;
};

} // namespace ondrix
