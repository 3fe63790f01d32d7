// Predicate format text from arbitrary bytes: parsing either fails with
// PredicateFormatError or gives a predicate that the object store either
// refuses (unknown key, value of the wrong kind) or answers, and then SQLite
// and the in-memory evaluator answer alike over a few rows.
#include <QByteArray>
#include <QDateTime>
#include <QTimeZone>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include "OrvexFoundation/Core/Error.h"
#include "OrvexFoundation/ObjectStore/EntityColumns.h"
#include "OrvexFoundation/ObjectStore/EntityDescription.h"
#include "OrvexFoundation/ObjectStore/PersistentStore.h"
#include "OrvexFoundation/ObjectStore/Predicate.h"
#include "OrvexFoundation/ObjectStore/PredicateFormat.h"
#include "OrvexFoundation/ObjectStore/PredicateSQL.h"

namespace {

using orvex::AttributeType;

orvex::PersistentStore &store() {
    static const std::unique_ptr<orvex::PersistentStore> instance = [] {
        auto model = std::make_shared<orvex::ManagedObjectModel>(
            QList<orvex::EntityDescription>{orvex::EntityDescription(
                QStringLiteral("Row"), {{QStringLiteral("name"), AttributeType::string, true, true, {}},
                                        {QStringLiteral("count"), AttributeType::integer64, true, false, {}},
                                        {QStringLiteral("score"), AttributeType::doublePrecision, true, false, {}},
                                        {QStringLiteral("flag"), AttributeType::boolean, true, false, {}},
                                        {QStringLiteral("when"), AttributeType::date, true, false, {}}})},
            1);
        return std::make_unique<orvex::PersistentStore>(model, QString());
    }();
    return *instance;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static bool filled = false;
    orvex::PersistentStore &rows = store();
    const orvex::EntityDescription &entity = *rows.model().entity(QStringLiteral("Row"));
    if (!filled) {
        filled = true;
        const QVariantList names{QStringLiteral("a"), QStringLiteral("\u00c9t\u00e9"), QStringLiteral("100%_x"), QVariant()};
        std::vector<orvex::PersistentStore::Change> changes;
        for (int index = 0; index < 8; ++index) {
            std::vector<QVariant> values{names.at(index % names.size()), qint64(index - 3), index * 0.5,
                                         qint64(index % 2), 86400.0 * index};
            if (index == 5)
                values = {QVariant(), QVariant(), QVariant(), QVariant(), QVariant()};
            changes.push_back({orvex::PersistentStore::Change::Kind::insert, &entity, rows.newObjectID(entity), values});
        }
        rows.commit(changes);
    }

    const QString format = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const QVariantList arguments{QStringLiteral("name"), QStringLiteral("%a*"), QVariantList{qint64(1), 2.5},
                                 QDateTime(QDate(2001, 1, 3), QTime(), QTimeZone::utc())};
    orvex::Predicate predicate;
    try {
        predicate = orvex::Predicate::withFormat(format, arguments);
    } catch (const orvex::PredicateFormatError &) {
        try {   // fewer arguments than the format may want
            predicate = orvex::Predicate::withFormat(format);
        } catch (const orvex::PredicateFormatError &) {
            return 0;
        }
    }
    (void)predicate.description();
    const orvex::EntityColumns columns(entity);
    std::set<qint64> bySQL;
    try {
        for (const auto &row : rows.fetchRows(entity, &predicate, {}, 0))
            bySQL.insert(row.objectID);
    } catch (const orvex::Error &) {
        return 0;   // refused before any SQL ran
    }
    std::set<qint64> inMemory;
    for (const auto &row : rows.fetchRows(entity, nullptr, {}, 0)) {
        if (orvex::evaluatePredicate(predicate, columns,
                                     [&](const QString &key) { return row.values[size_t(entity.indexOf(key))]; }))
            inMemory.insert(row.objectID);
    }
    if (bySQL != inMemory) {
        std::fprintf(stderr, "SQL and memory differ for %s\n", qPrintable(predicate.description()));
        std::abort();
    }
    return 0;
}
