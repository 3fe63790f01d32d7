/*
 * Turns an attachment's description into a string-keyed variant map and back, and derives a file
 * extension from its original filename. encoded() and decoded() share one set of key constants, so
 * what the first writes the second looks up under the same name. Decoding goes entry by entry
 * through small helpers and throws a DecodingError naming the key at the first entry it can't
 * accept: keyNotFound for a missing or null one, typeMismatch for a wrong kind, dataCorrupted for
 * a number that is no known style or size. A partly filled object is never returned.
 */
#include <QFileInfo>
#include <utility>
#include "Core/DecodingError.h"
#include "Models/InlineMetadata.h"
#include "OrvexFoundation/PropertyDictionary/PropertyValue.h"
#include "Platform/Values/Value.h"

namespace ondrix {

using AttachmentInfo = InlineMetadata::AttachmentInfo;

AttachmentInfo::AttachmentInfo(QString identifier, QString blobIdentifier, QString name,
                               std::optional<QString> mimeType, Attachment::DisplayStyle displayStyle,
                               Attachment::DisplaySize displaySize, bool canDisplayFullSize,
                               std::optional<QString> originalFilename, quint64 fileSize)
    : m_identifier(std::move(identifier)), m_blobIdentifier(std::move(blobIdentifier)), m_name(std::move(name)),
      m_mimeType(std::move(mimeType)), m_displayStyle(displayStyle), m_displaySize(displaySize),
      m_canDisplayFullSize(canDisplayFullSize), m_originalFilename(std::move(originalFilename)),
      m_fileSize(fileSize) {}

// Returns the extension without its dot, and an empty string when there is no filename, no dot, or
// nothing after the dot. Cutting to the last component first keeps a dotted folder out of the
// result: "v1.2/readme" gives "" rather than "2/readme", while "a/b.tar.gz" gives "gz".
QString AttachmentInfo::fileExtension() const {
    if (!m_originalFilename)
        return {};
    // The last path component's text after its last dot.
    const QString component = m_originalFilename->section(QLatin1Char('/'), -1);
    const qsizetype dot = component.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return {};
    return component.mid(dot + 1);
}

namespace {

// These strings are the encoded format: renaming one makes decoded() miss that entry in maps
// encoded before the change.
const QString identifierKey = QStringLiteral("identifier");
const QString blobIdentifierKey = QStringLiteral("blobIdentifier");
const QString nameKey = QStringLiteral("name");
const QString mimeTypeKey = QStringLiteral("mimeType");
const QString displayStyleKey = QStringLiteral("displayStyle");
const QString displaySizeKey = QStringLiteral("displaySize");
const QString canDisplayFullSizeKey = QStringLiteral("canDisplayFullSize");
const QString originalFilenameKey = QStringLiteral("originalFilename");
const QString fileSizeKey = QStringLiteral("fileSize");

// Returns a reference into the container, so the container must outlive its use. The end check has
// to come first, because the tests after it dereference the iterator.
const QVariant &requiredEntry(const QVariantMap &container, const QString &key) {
    const auto entry = container.constFind(key);
    if (entry == container.cend() || platform::isNullValue(*entry) || !entry->isValid())
        throw DecodingError(DecodingError::Case::keyNotFound, key);
    return *entry;
}

QString requiredText(const QVariantMap &container, const QString &key) {
    const QVariant &entry = requiredEntry(container, key);
    // The stored type must be exactly QString; toString() alone would also turn a number into text
    // and hide the mismatch.
    if (entry.typeId() != QMetaType::QString)
        throw DecodingError(DecodingError::Case::typeMismatch, key);
    return entry.toString();
}

// Absent and null both give nullopt, but an entry of another type still throws: the entry may be
// left out, not filled with something else.
std::optional<QString> optionalText(const QVariantMap &container, const QString &key) {
    const auto entry = container.constFind(key);
    if (entry == container.cend() || platform::isNullValue(*entry) || !entry->isValid())
        return std::nullopt;
    if (entry->typeId() != QMetaType::QString)
        throw DecodingError(DecodingError::Case::typeMismatch, key);
    return entry->toString();
}

} // namespace

QVariantMap AttachmentInfo::encoded() const {
    QVariantMap container;
    container.insert(identifierKey, m_identifier);
    container.insert(blobIdentifierKey, m_blobIdentifier);
    container.insert(nameKey, m_name);
    // Absent optionals are left out instead of being stored as null; optionalText() reads the
    // missing key back as nullopt.
    if (m_mimeType)
        container.insert(mimeTypeKey, *m_mimeType);
    container.insert(displayStyleKey, QVariant::fromValue(qint64(rawValue(m_displayStyle))));
    container.insert(displaySizeKey, QVariant(float(rawValue(m_displaySize))));
    container.insert(canDisplayFullSizeKey, m_canDisplayFullSize);
    if (m_originalFilename)
        container.insert(originalFilenameKey, *m_originalFilename);
    container.insert(fileSizeKey, QVariant::fromValue(m_fileSize));
    return container;
}

AttachmentInfo AttachmentInfo::decoded(const QVariantMap &container) {
    using DisplayStyle = Attachment::DisplayStyle;
    using DisplaySize = Attachment::DisplaySize;
    QString identifier = requiredText(container, identifierKey);
    QString blobIdentifier = requiredText(container, blobIdentifierKey);
    QString name = requiredText(container, nameKey);
    std::optional<QString> mimeType = optionalText(container, mimeTypeKey);

    const std::optional<qint64> styleRawValue =
        orvex::signedIntegerPropertyValue(requiredEntry(container, displayStyleKey));
    if (!styleRawValue)
        throw DecodingError(DecodingError::Case::typeMismatch, displayStyleKey);
    const std::optional<DisplayStyle> displayStyle =
        orvex::fromRawValue<DisplayStyle>(orvex::RawValueType<DisplayStyle>(*styleRawValue));
    // The cast to the style's raw type can narrow. Comparing back with the full 64-bit number
    // rejects a value that only matches after wrapping, as 257 would become 1 in an 8-bit type.
    if (!displayStyle || qint64(rawValue(*displayStyle)) != *styleRawValue)
        throw DecodingError(DecodingError::Case::dataCorrupted, displayStyleKey);

    const QVariant &sizeEntry = requiredEntry(container, displaySizeKey);
    // Must come before the floatValue() dereference below, which relies on the entry being a
    // number.
    if (!platform::isNumber(sizeEntry))
        throw DecodingError(DecodingError::Case::typeMismatch, displaySizeKey);
    const std::optional<DisplaySize> displaySize =
        orvex::fromRawValue<DisplaySize>(orvex::RawValueType<DisplaySize>(*platform::floatValue(sizeEntry)));
    if (!displaySize)
        throw DecodingError(DecodingError::Case::dataCorrupted, displaySizeKey);

    const QVariant &fullSizeEntry = requiredEntry(container, canDisplayFullSizeKey);
    if (!platform::isBoolean(fullSizeEntry))
        throw DecodingError(DecodingError::Case::typeMismatch, canDisplayFullSizeKey);

    std::optional<QString> originalFilename = optionalText(container, originalFilenameKey);

    const std::optional<quint64> fileSize =
        orvex::unsignedIntegerPropertyValue(requiredEntry(container, fileSizeKey));
    if (!fileSize)
        throw DecodingError(DecodingError::Case::typeMismatch, fileSizeKey);

    return AttachmentInfo(std::move(identifier), std::move(blobIdentifier), std::move(name), std::move(mimeType),
                          *displayStyle, *displaySize, fullSizeEntry.toBool(), std::move(originalFilename), *fileSize);
}

} // namespace ondrix
