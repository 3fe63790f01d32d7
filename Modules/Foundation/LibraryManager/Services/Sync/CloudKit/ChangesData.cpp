#include "LibraryManager/Services/Sync/CloudKit/ChangesData.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include "LibraryManager/Services/Sync/CloudKit/ChangesDataError.h"
#include "OrvexFoundation/Compression/Gzip.h"
#include "OrvexFoundation/Compression/GzipError.h"
#include "OrvexFoundation/KeyValueStore/ChangeRecord.h"

namespace ondrix {

QByteArray changesData(const QList<orvex::ChangeRecord> &changes) {
    QJsonArray array;
    for (const orvex::ChangeRecord &change : changes)
        array.append(change.jsonObject());
    return orvex::gzipped(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

QList<orvex::ChangeRecord> changeRecordsWithChangesData(const QByteArray &data, qsizetype maximumSize) {
    QByteArray json;
    try {
        json = orvex::unzipped(data, maximumSize);
    } catch (const orvex::GzipError &error) {
        throw ChangesDataError(error.errorCase() == orvex::GzipError::Case::tooLarge ? ChangesDataError::Case::tooLarge
                                                                                    : ChangesDataError::Case::notGzip,
                               error.description());
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isArray())
        throw ChangesDataError(ChangesDataError::Case::notJSONArray,
                               parseError.error != QJsonParseError::NoError ? parseError.errorString() : QString());
    const QJsonArray array = document.array();
    QList<orvex::ChangeRecord> changes;
    changes.reserve(array.size());
    for (qsizetype index = 0; index < array.size(); ++index) {
        const QJsonValue element = array.at(index);
        if (!element.isObject())
            throw ChangesDataError(ChangesDataError::Case::notJSONArray, QStringLiteral("element %1").arg(index));
        std::optional<orvex::ChangeRecord> change = orvex::ChangeRecord::withJsonObject(element.toObject());
        if (!change)
            throw ChangesDataError(ChangesDataError::Case::unreadableChange, QStringLiteral("element %1").arg(index));
        changes.append(std::move(*change));
    }
    return changes;
}

} // namespace ondrix
