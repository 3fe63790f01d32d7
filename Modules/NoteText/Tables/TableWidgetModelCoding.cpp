/*
 * Decodes widget data strictly: a failed check goes through fail(), and the model is built only
 * after the listed cells have been decoded. The path runs from decodeAttributeWidgetData(), which
 * checks the shape against the cell limit first, to decodedLocation() and decodedCell() for each
 * entry. Locations and cells arrive as two parallel arrays that are joined by index. Writing is
 * left to TableWidgetDataEncoder.
 */
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <cmath>
#include "Platform/Archiving/KeyedArchive.h"
#include "Tables/TableWidgetDataEncoder.h"
#include "Tables/TableWidgetModel.h"

// Reading a table's widget data (its form: `TableWidgetDataEncoder`).

namespace ondrix {

namespace {

// Being [[noreturn]], it lets callers use a value straight after its check, without an else
// branch.
[[noreturn]] void fail(const QString &detail) {
    throw TableWidgetDataError(detail);
}

QJsonValue member(const QJsonObject &object, const QString &key) {
    const QJsonValue value = object.value(key);
    // Only an absent member counts as missing. A JSON null passes here and is turned away by the
    // type check of the caller.
    if (value.isUndefined())
        fail(QStringLiteral("member \"%1\" is missing").arg(key));
    return value;
}

QString stringMember(const QJsonObject &object, const QString &key) {
    const QJsonValue value = member(object, key);
    if (!value.isString())
        fail(QStringLiteral("member \"%1\" is not a string").arg(key));
    return value.toString();
}

QJsonObject objectMember(const QJsonObject &object, const QString &key) {
    const QJsonValue value = member(object, key);
    if (!value.isObject())
        fail(QStringLiteral("member \"%1\" is not an object").arg(key));
    return value.toObject();
}

QJsonArray arrayMember(const QJsonObject &object, const QString &key) {
    const QJsonValue value = member(object, key);
    if (!value.isArray())
        fail(QStringLiteral("member \"%1\" is not an array").arg(key));
    return value.toArray();
}

// Integers only: 2.5 or 1e300 is no row number.
qint64 integerMember(const QJsonObject &object, const QString &key) {
    const QJsonValue value = member(object, key);
    const double number = value.toDouble();
    if (!value.isDouble() || number != std::floor(number) || std::fabs(number) > 9.0e15)
        fail(QStringLiteral("member \"%1\" is not an integer").arg(key));
    return value.toInteger();
}

TableCellLocation decodedLocation(const QJsonValue &value) {
    if (!value.isObject())
        fail(QStringLiteral("a location is not an object"));
    const QJsonObject object = value.toObject();
    const TableCellLocation location{integerMember(object, QStringLiteral("row")),
                                     integerMember(object, QStringLiteral("column"))};
    // integerMember() lets negative numbers through, so the sign is checked here.
    if (location.row < 0 || location.column < 0)
        fail(QStringLiteral("a negative location"));
    return location;
}

TableCellModel decodedCell(const QJsonValue &value) {
    if (!value.isObject())
        fail(QStringLiteral("a cell is not an object"));
    const QJsonObject object = value.toObject();
    const QString identifier = stringMember(object, QStringLiteral("identifier"));
    const QString tableIdentifier = stringMember(object, QStringLiteral("tableIdentifier"));
    const QString rowIdentifier = stringMember(object, QStringLiteral("rowIdentifier"));
    const QString columnIdentifier = stringMember(object, QStringLiteral("columnIdentifier"));
    TableTextAlignment alignment = TableTextAlignment::left;
    // An absent or null alignment means left. One that is present must be a whole number that
    // fromRawValue() knows; 1.5 is refused rather than rounded.
    const QJsonValue rawAlignment = object.value(QStringLiteral("cellAlignment"));
    if (!rawAlignment.isUndefined() && !rawAlignment.isNull()) {
        const std::optional<TableTextAlignment> decoded =
            rawAlignment.isDouble() && rawAlignment.toDouble() == std::floor(rawAlignment.toDouble())
                ? fromRawValue(std::type_identity<TableTextAlignment>(), rawAlignment.toInteger())
                : std::nullopt;
        if (!decoded)
            fail(QStringLiteral("an unknown cell alignment"));
        alignment = *decoded;
    }
    const TableCellLocation location = decodedLocation(member(object, QStringLiteral("location")));
    std::optional<TableCellModel::EmptyTextAttributes> emptyTextAttributes;
    // These attributes may be absent or null, but once the object is there both of its members are
    // required.
    const QJsonValue rawAttributes = object.value(QStringLiteral("emptyTextAttributes"));
    if (!rawAttributes.isUndefined() && !rawAttributes.isNull()) {
        if (!rawAttributes.isObject())
            fail(QStringLiteral("empty-text attributes are not an object"));
        const QJsonObject attributes = rawAttributes.toObject();
        const QJsonValue priority = member(attributes, QStringLiteral("paragraphPriority"));
        if (!priority.isDouble())
            fail(QStringLiteral("a paragraph priority is not a number"));
        emptyTextAttributes = TableCellModel::EmptyTextAttributes{
            float(priority.toDouble()), stringMember(attributes, QStringLiteral("paragraphIdentifier"))};
    }
    // Aborting on errors matters: by default fromBase64Encoding() skips invalid characters and
    // would pass a garbled archive on to the unarchiver.
    const QByteArray base64 = stringMember(object, QStringLiteral("text")).toLatin1();
    const QByteArray::FromBase64Result archive =
        QByteArray::fromBase64Encoding(base64, QByteArray::AbortOnBase64DecodingErrors);
    if (!archive)
        fail(QStringLiteral("a cell text is not Base64"));
    std::optional<platform::AttributedString> text;
    // Archive errors are turned into TableWidgetDataError, so callers have one type to catch for
    // unreadable data.
    try {
        text = platform::attributedStringValue(platform::KeyedArchive::unarchivedObject(*archive));
    } catch (const platform::KeyedArchiveError &error) {
        fail(error.description());
    }
    if (!text)
        fail(QStringLiteral("a cell text is not an attributed string"));
    TableCellModel cell(identifier, tableIdentifier, rowIdentifier, columnIdentifier, alignment, location, *text);
    cell.setEmptyTextAttributes(emptyTextAttributes);
    return cell;
}

} // namespace

// A new encoder has no earlier cells to reuse, so each call archives the whole table. Code that
// saves repeatedly keeps an encoder of its own.
QByteArray TableWidgetModel::attributeWidgetData() const {
    return TableWidgetDataEncoder().encode(*this);
}

TableWidgetModel TableWidgetModel::decodeAttributeWidgetData(const QByteArray &data) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        fail(QStringLiteral("no JSON object"));
    const QJsonObject table = objectMember(document.object(), QStringLiteral("value"));
    const QString identifier = stringMember(table, QStringLiteral("widgetIdentifier"));
    const QJsonObject rawDimensions = objectMember(table, QStringLiteral("tableDimensions"));
    // The limit is tested by division because the product of two counts near 9.0e15 would overflow
    // qint64. With 200 rows, 10000 / 200 = 50 columns pass and 51 are refused. With 0 rows the
    // division is skipped.
    const TableDimensions dimensions{integerMember(rawDimensions, QStringLiteral("numberOfRows")),
                                     integerMember(rawDimensions, QStringLiteral("numberOfColumns"))};
    // A shape beyond the cap would make the editor build its cells.
    if (dimensions.numberOfRows < 0 || dimensions.numberOfColumns < 0 ||
        (dimensions.numberOfRows > 0 &&
         dimensions.numberOfColumns > TableWidgetModel::maximumCellCount / dimensions.numberOfRows))
        fail(QStringLiteral("a table of %1 × %2 cells").arg(dimensions.numberOfRows).arg(dimensions.numberOfColumns));
    const QJsonArray locations = arrayMember(table, QStringLiteral("cellLocations"));
    const QJsonArray cells = arrayMember(table, QStringLiteral("tableCellModels"));
    // The shape does not bound the lists, as a 1 × 1 table could still list a million cells, so
    // their length is checked separately.
    if (std::min(locations.size(), cells.size()) > TableWidgetModel::maximumCellCount)
        fail(QStringLiteral("too many cells"));
    CellModels cellModels;
    // The shorter list sets the count, and surplus entries of the longer one are ignored.
    const qsizetype count = std::min(locations.size(), cells.size());
    for (qsizetype index = 0; index < count; ++index) {
        // The map key comes from the cellLocations list, not from the location stored inside the
        // cell.
        const TableCellLocation location = decodedLocation(locations.at(index));
        // The cell is decoded even when its location is already taken, so a malformed duplicate
        // still makes the whole data fail.
        TableCellModel cell = decodedCell(cells.at(index));
        // The first of two cells under one location stays.
        cellModels.emplace(location, std::move(cell));
    }
    // The cells are not fitted to the shape here: holes stay, and so do cells outside it, until
    // updateCells() runs.
    return TableWidgetModel(Decoded(), identifier, dimensions, std::move(cellModels));
}

} // namespace ondrix
