/*
 * Translates between the raw typed bytes of a board and texts, property lists and URLs. All
 * storage access goes through the virtual `types`, `data` and `setData`, so a subclass supplies
 * only the storage. A type the board lacks reads as none or as an empty list. The setters write
 * one type and leave the others alone, so a caller starting a new copy calls `clearContents`
 * first.
 */
#include "Platform/Pasteboard/Pasteboard.h"

#include "Platform/Values/PropertyList.h"

namespace platform {

const QString Pasteboard::generalName = QStringLiteral("general");
const QString Pasteboard::dragName = QStringLiteral("drag");

Pasteboard::Pasteboard(QString name) : m_name(std::move(name)) {}

Pasteboard::~Pasteboard() = default;

std::optional<QString> Pasteboard::availableType(const QStringList &from) const {
    const QStringList carried = types();
    // The order of `from` decides, not the board's own: a board with A and B, asked for B then A,
    // answers B.
    for (const QString &type : from)
        if (carried.contains(type))
            return type;
    return std::nullopt;
}

std::optional<QString> Pasteboard::string(const QString &type) const {
    const std::optional<QByteArray> bytes = data(type);
    if (!bytes)
        return std::nullopt;
    // The size is halved from bytes to UTF-16 units, so an odd last byte is dropped: 7 bytes give
    // 3 units. The removal takes out U+FEFF anywhere in the text, not just at its start.
    if (type == StandardPasteboardType::mozillaURL) {
        // UTF-16 in the byte order of the machine that wrote it; a byte-order
        // mark says which, and without one it is this machine's.
        return QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes->constData()), bytes->size() / 2)
            .remove(QChar(0xFEFF));
    }
    return QString::fromUtf8(*bytes);
}

void Pasteboard::setString(const QString &string, const QString &type) {
    if (type == StandardPasteboardType::mozillaURL) {
        // Written in this machine's byte order, without a byte-order mark or closing zero: "ab"
        // gives 4 bytes.
        setData(QByteArray(reinterpret_cast<const char *>(string.utf16()), string.size() * 2), type);
        return;
    }
    setData(string.toUtf8(), type);
}

std::optional<QVariant> Pasteboard::propertyList(const QString &type) const {
    const std::optional<QByteArray> bytes = data(type);
    if (!bytes)
        return std::nullopt;
    // Malformed data and an absent type both read as none; the exception stops here.
    try {
        return readPropertyList(*bytes);
    } catch (const PropertyListError &) {
        return std::nullopt;
    }
}

bool Pasteboard::setPropertyList(const QVariant &propertyList, const QString &type) {
    QByteArray bytes;
    try {
        bytes = writePropertyList(propertyList, PropertyListFormat::xml);
    } catch (const PropertyListError &) {
        // Text XML cannot carry (a control character) still fits the binary form.
        try {
            bytes = writePropertyList(propertyList, PropertyListFormat::binary);
        } catch (const PropertyListError &) {
            return false;
        }
    }
    // Reached only when one of the two forms was produced, so a refused value leaves the type's
    // earlier data in place.
    setData(bytes, type);
    return true;
}

QList<QUrl> Pasteboard::urls() const {
    const std::optional<QByteArray> list = data(StandardPasteboardType::uriList);
    if (!list)
        return {};
    QList<QUrl> result;
    for (const QByteArray &rawLine : list->split('\n')) {
        // Trimming also removes the "\r" that a CRLF line ending leaves after the split.
        const QByteArray line = rawLine.trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        // Taken through its encoded form once more, so that a URL read here
        // is the one written back (raw bytes outside ASCII become escapes).
        const QUrl url = QUrl::fromEncoded(QUrl::fromEncoded(line, QUrl::StrictMode).toEncoded(), QUrl::StrictMode);
        // An entry without a scheme, such as "notes/a.txt", counts as relative and is skipped.
        if (url.isValid() && !url.isRelative())
            result.append(url);
    }
    return result;
}

void Pasteboard::setURLs(const QList<QUrl> &urls) {
    QByteArray list;
    for (const QUrl &url : urls)
        list += url.toEncoded() + "\r\n";
    setData(list, StandardPasteboardType::uriList);
}

std::optional<QUrl> Pasteboard::url() const {
    const QList<QUrl> listed = urls();
    if (!listed.isEmpty())
        return listed.first();
    // Also reached when a URL list is there but holds no usable entry, only comments for instance.
    const std::optional<QString> mozilla = string(StandardPasteboardType::mozillaURL);
    if (!mozilla)
        return std::nullopt;
    const QUrl url(mozilla->section(QLatin1Char('\n'), 0, 0).trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.isRelative())
        return std::nullopt;
    return url;
}

std::optional<QString> Pasteboard::urlTitle() const {
    const std::optional<QString> mozilla = string(StandardPasteboardType::mozillaURL);
    if (!mozilla)
        return std::nullopt;
    // Section 1 is the second line; a third and later lines are ignored.
    const QString title = mozilla->section(QLatin1Char('\n'), 1, 1).trimmed();
    if (title.isEmpty())
        return std::nullopt;
    return title;
}

} // namespace platform
