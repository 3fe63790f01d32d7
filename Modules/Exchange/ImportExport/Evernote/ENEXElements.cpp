/*
 * Builds notes out of the elements of an export while it is being parsed. Resource, data, content
 * and tag elements each give up a value when they end, and the note sorts the values it receives
 * into resources, tags and named entries. When the note itself ends, it goes to the shared
 * ENEXState through accept() or is recorded there through skip(). The same state holds the root's
 * attributes and the running count of notes, which names a note that has no title.
 */
#include "ImportExport/Evernote/ENEXElements.h"
#include "ImportExport/Markup/MarkupParser.h"
#include "OrvexFoundation/Text/StringUtilities.h"
#include <algorithm>
#include <utility>

namespace ondrix {

namespace {

// Keeps a missing attribute (none) apart from one that is present but empty.
std::optional<QString> enexAttribute(const MarkupAttributes &attributes, const QString &name) {
    const auto found = attributes.constFind(name);
    if (found == attributes.constEnd())
        return std::nullopt;
    return *found;
}

// The padding character is left out on purpose of this test: add() handles it separately, because
// its position matters.
bool isBase64Character(char16_t character) {
    return (character >= u'A' && character <= u'Z') || (character >= u'a' && character <= u'z') ||
           (character >= u'0' && character <= u'9') || character == u'+' || character == u'/';
}

// Decoding in groups of this many characters keeps the undecoded text small.
constexpr qsizetype base64DecodingGroup = 64 * 1024;

} // namespace

ENEXExportElement::ENEXExportElement(const QString &kind, const MarkupAttributes &attributes,
                                     MarkupParser<ENEXState> &parser)
    : MarkupElement<ENEXState>(kind, attributes, parser) {
    ENEXState &state = parser.state();
    state.application = enexAttribute(attributes, QStringLiteral("application"));
    state.version = enexAttribute(attributes, QStringLiteral("version"));
    state.date = enexAttribute(attributes, QStringLiteral("export-date"));
}

ENEXNoteElement::ENEXNoteElement(const QString &kind, const MarkupAttributes &attributes,
                                 MarkupParser<ENEXState> &parser)
    : DictionaryElement<ENEXState>(kind, attributes, parser) {
    ENEXState &state = parser.state();
    // Counted at the start, before it is known whether the note will be kept, so skipped notes
    // take up a position too and the first note is 1. The line is copied now because the state's
    // value moves on with later elements.
    m_position = ++state.notePosition;
    m_line = state.currentLine;
}

void ENEXNoteElement::add(const QVariant &value, const QString &forKey, MarkupParser<ENEXState> &parser) {
    // Resources are recognised by type, whatever their key. Two attachments with the same bytes
    // share a digest, so the later one replaces the earlier.
    if (value.typeId() == qMetaTypeId<ENEXResource>()) {
        const ENEXResource resource = value.value<ENEXResource>();
        m_resources.insert(resource.hash, resource);
        return;
    }
    if (forKey == QLatin1String("tag") && value.typeId() == QMetaType::QString) {
        m_tags.append(value.toString());
        return;
    }
    DictionaryElement<ENEXState>::add(value, forKey, parser);
}

std::optional<QString> ENEXNoteElement::title() const {
    const QVariant value = values().value(QStringLiteral("title"));
    if (value.typeId() == QMetaType::QString)
        return value.toString();
    // Several title pieces are joined without a separator: "Shop" and "ping" read "Shopping".
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(QString());
    return std::nullopt;
}

QString ENEXNoteElement::name() const {
    if (const std::optional<QString> found = title())
        return QLatin1Char('"') + *found + QLatin1Char('"');
    QString name = QStringLiteral("at position %1").arg(m_position);
    if (m_line > 0)
        name += QStringLiteral(", line %1").arg(m_line);
    return name;
}

std::optional<QVariant> ENEXNoteElement::valueForParser(MarkupParser<ENEXState> &parser) {
    ENEXState &state = parser.state();
    const std::optional<QString> noteTitle = title();
    const QVariant content = values().value(QStringLiteral("content"));
    // Only a missing title skips the note; an empty one is accepted. A note without title and
    // content is reported for its title alone.
    if (!noteTitle) {
        state.skip(name(), QStringLiteral("it has no title"));
        return std::nullopt;
    }
    if (content.typeId() != QMetaType::QByteArray) {
        state.skip(name(), QStringLiteral("it has no content"));
        return std::nullopt;
    }
    // Resources and tags are moved out, so the element must not be read for them afterwards. The
    // note leaves through the state, which is why every path here returns no value.
    state.accept(ENEXNote{*noteTitle, content.toByteArray(), std::move(m_resources), std::move(m_tags)});
    return std::nullopt;
}

void ENEXContentElement::add(const QByteArray &data, MarkupParser<ENEXState> &) { m_data = data; }

std::optional<QVariant> ENEXContentElement::valueForParser(MarkupParser<ENEXState> &) {
    // An empty section still counts as content; only the lack of one yields no value.
    if (!m_data)
        return std::nullopt;
    return QVariant(*m_data);
}

void ENEXTagElement::add(const QString &text, MarkupParser<ENEXState> &) { m_tag += text; }

std::optional<QVariant> ENEXTagElement::valueForParser(MarkupParser<ENEXState> &) { return QVariant(m_tag); }

std::optional<QVariant> ENEXResourceElement::valueForParser(MarkupParser<ENEXState> &) {
    QVariantMap metadata = values();
    // Taking both entries out leaves the remaining values as metadata and avoids keeping the data
    // there a second time.
    const QVariant mime = metadata.take(QStringLiteral("mime"));
    const QVariant data = metadata.take(QStringLiteral("data"));
    if (mime.typeId() != QMetaType::QString || data.typeId() != QMetaType::QByteArray)
        return std::nullopt;
    const QVariant attributes = metadata.value(QStringLiteral("resource-attributes"));
    // The nested entries are lifted to the top level only if all of them are texts; a single other
    // value leaves them all where they are. The nested map itself stays in the metadata either
    // way.
    if (attributes.typeId() == QMetaType::QVariantMap) {
        const QVariantMap entries = attributes.toMap();
        const bool allTexts = std::all_of(entries.cbegin(), entries.cend(),
                                          [](const QVariant &value) { return value.typeId() == QMetaType::QString; });
        // The resource's own values win over an entry of the same name.
        if (allTexts)
            for (auto it = entries.cbegin(); it != entries.cend(); ++it)
                if (!metadata.contains(it.key()))
                    metadata.insert(it.key(), it.value());
    }
    const QByteArray bytes = data.toByteArray();
    return QVariant::fromValue(ENEXResource{mime.toString(), bytes, orvex::md5(bytes), metadata});
}

ENEXDataElement::ENEXDataElement(const QString &kind, const MarkupAttributes &attributes,
                                 MarkupParser<ENEXState> &parser)
    : MarkupElement<ENEXState>(kind, attributes, parser),
      m_encoding(enexAttribute(attributes, QStringLiteral("encoding")).value_or(QStringLiteral("unknown"))) {}

void ENEXDataElement::add(const QString &text, MarkupParser<ENEXState> &) {
    if (m_failed || m_encoding != QLatin1String("base64"))
        return;
    for (const QChar character : text) {
        const char16_t unit = character.unicode();
        if (unit == u'=') {
            m_padded = true;
            m_pending.append('=');
        } else if (isBase64Character(unit)) {
            // An alphabet character after padding means the padding was not at the end, so
            // "TQ==TQ==" fails at its second T.
            if (m_padded) {
                m_failed = true;
                return;
            }
            m_pending.append(char(unit));
        }
    }
    // Once padding has been seen, the rest waits for the final call, which checks that it ends on
    // a whole group.
    if (!m_padded && m_pending.size() >= base64DecodingGroup)
        decodePending(false);
}

void ENEXDataElement::decodePending(bool final) {
    // Four characters form one base64 group. Before the end, an incomplete group is held back: of
    // 65538 pending characters, 65536 are decoded and 2 remain. At the end nothing more can
    // follow, so a remainder such as 6 characters is a failure.
    const qsizetype whole = final ? m_pending.size() : m_pending.size() - m_pending.size() % 4;
    if (whole % 4 != 0) {
        m_failed = true;
        return;
    }
    const QByteArray::FromBase64Result result = QByteArray::fromBase64Encoding(
        m_pending.left(whole), QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!result) {
        m_failed = true;
        return;
    }
    m_decoded.append(*result);
    m_pending.remove(0, whole);
}

std::optional<QVariant> ENEXDataElement::valueForParser(MarkupParser<ENEXState> &) {
    if (m_encoding != QLatin1String("base64") || m_failed)
        return std::nullopt;
    // Decodes what is left below the group size. This can itself fail, hence the second look at
    // m_failed. Data without any characters yields an empty byte array rather than no value.
    decodePending(true);
    if (m_failed)
        return std::nullopt;
    return QVariant(std::exchange(m_decoded, QByteArray()));
}

} // namespace ondrix
