/*
 * Translates copied cells to and from JSON, with each cell's text carried as a Base64 keyed
 * archive. Reading goes from the outside in: the document, the list and its size, then each cell's
 * members, and finally the CopiedCells constructor, which judges the cells as a block. A failure
 * at any stage throws, so a caller gets either the whole block or nothing. Writer and reader share
 * the key names, which have to change together.
 */
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include "Core/DecodingError.h"
#include "Platform/Archiving/KeyedArchive.h"
#include "Tables/CopiedCells/CopiedCells.h"
#include "Tables/CopiedCells/CopiedCellsError.h"
#include "Tables/TableWidgetModel.h"

// The pasteboard form of copied cells. It comes from any application, so
// every member is checked and each cell text goes through the closed
// keyed-archive reader.

namespace ondrix {

namespace {

// Only an absent key counts as missing. An explicit JSON null is returned, and the callers' type
// checks then refuse it.
QJsonValue copiedCellsMember(const QJsonObject &object, const QString &key) {
    const QJsonValue value = object.value(key);
    if (value.isUndefined())
        throw DecodingError(DecodingError::Case::keyNotFound, key);
    return value;
}

qint64 copiedCellsInteger(const QJsonObject &object, const QString &key) {
    const QJsonValue value = copiedCellsMember(object, key);
    const double number = value.toDouble();
    if (!value.isDouble() || number != std::floor(number))
        throw DecodingError(DecodingError::Case::typeMismatch, key);
    // Beyond any table, and beyond what a double holds exactly.
    if (std::fabs(number) > 9.0e15)
        throw DecodingError(DecodingError::Case::dataCorrupted, key);
    return value.toInteger();
}

CellContent decodedCellContent(const QJsonValue &value) {
    if (!value.isObject())
        throw DecodingError(DecodingError::Case::typeMismatch, QStringLiteral("cellContents"));
    const QJsonObject object = value.toObject();
    const QJsonValue rawLocation = copiedCellsMember(object, QStringLiteral("location"));
    if (!rawLocation.isObject())
        throw DecodingError(DecodingError::Case::typeMismatch, QStringLiteral("location"));
    const TableCellLocation location{copiedCellsInteger(rawLocation.toObject(), QStringLiteral("row")),
                                     copiedCellsInteger(rawLocation.toObject(), QStringLiteral("column"))};
    const QJsonValue rawText = copiedCellsMember(object, QStringLiteral("textData"));
    if (!rawText.isString())
        throw DecodingError(DecodingError::Case::typeMismatch, QStringLiteral("textData"));
    const qint64 rawAlignment = copiedCellsInteger(object, QStringLiteral("cellAlignment"));
    const std::optional<TableTextAlignment> alignment =
        fromRawValue(std::type_identity<TableTextAlignment>(), rawAlignment);
    // A whole number that matches no alignment is corrupted data rather than a wrong type, and no
    // default takes its place.
    if (!alignment)
        throw DecodingError(DecodingError::Case::dataCorrupted, QStringLiteral("cellAlignment"));

    // Without the abort option the decoder would skip illegal characters and return altered bytes
    // instead of an error.
    const QByteArray::FromBase64Result archive =
        QByteArray::fromBase64Encoding(rawText.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!archive)
        throw DecodingError(DecodingError::Case::dataCorrupted, QStringLiteral("textData"));
    // Two failures end in the same error type: an archive that cannot be read, whose own
    // description is passed on, and a readable one holding some other kind of value.
    std::optional<platform::AttributedString> text;
    try {
        text = platform::attributedStringValue(platform::KeyedArchive::unarchivedObject(*archive));
    } catch (const platform::KeyedArchiveError &error) {
        throw CellContentError(CellContentError::Case::failedToUnarchiveText, error.description());
    }
    if (!text)
        throw CellContentError(CellContentError::Case::failedToUnarchiveText,
                               QStringLiteral("the archive holds no attributed string"));
    return CellContent(location, *text, *alignment);
}

} // namespace

QByteArray CopiedCells::encoded() const {
    QJsonArray contents;
    for (const CellContent &content : m_cellContents) {
        // JSON strings hold text, not raw bytes, hence the Base64 step. Its output is plain ASCII,
        // so the Latin-1 conversion loses nothing.
        const QByteArray archive = platform::KeyedArchive::archivedData(QVariant::fromValue(content.text()));
        contents.append(QJsonObject{
            {QStringLiteral("location"),
             QJsonObject{{QStringLiteral("row"), content.location().row},
                         {QStringLiteral("column"), content.location().column}}},
            {QStringLiteral("textData"), QString::fromLatin1(archive.toBase64())},
            {QStringLiteral("cellAlignment"), rawValue(content.cellAlignment())}});
    }
    return QJsonDocument(QJsonObject{{QStringLiteral("cellContents"), contents}}).toJson(QJsonDocument::Compact);
}

CopiedCells CopiedCells::decoded(const QByteArray &data) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    // A document that parses but has an array at its top level is refused as well, because the
    // members are looked up in an object.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        throw DecodingError(DecodingError::Case::dataCorrupted, QString());
    const QJsonValue rawContents = copiedCellsMember(document.object(), QStringLiteral("cellContents"));
    if (!rawContents.isArray())
        throw DecodingError(DecodingError::Case::typeMismatch, QStringLiteral("cellContents"));
    const QJsonArray array = rawContents.toArray();
    // Refused before any text is unarchived.
    if (array.size() > TableWidgetModel::maximumCellCount)
        throw CopiedCellsError(CopiedCellsError::Case::tooLarge);
    QList<CellContent> contents;
    contents.reserve(array.size());
    for (const QJsonValue &value : array)
        contents.append(decodedCellContent(value));
    // The sender's list need not be sorted: the constructor orders it, and also refuses an empty
    // list, negative locations and duplicates.
    return CopiedCells(std::move(contents));
}

} // namespace ondrix
