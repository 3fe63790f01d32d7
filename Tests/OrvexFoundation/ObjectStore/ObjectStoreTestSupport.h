/*
 * Builds, purely in memory, the entity model that object-store tests hand to a store, with a
 * version number and an optional extra attribute so that a test can have two models that differ in
 * a known way.
 */
#pragma once
#include <QString>
#include <memory>
#include "OrvexFoundation/ObjectStore/EntityDescription.h"

namespace objectstoretest {

/// "Item": name (text), count (integer), score (double), flag (Boolean),
/// when (date), payload (transformable), tag (mandatory text); plus
/// "Other" with one text attribute.
inline std::shared_ptr<const orvex::ManagedObjectModel> itemModel(int version = 1, bool withExtra = false) {
    using orvex::AttributeType;
    // The order is part of the contract: PredicateDifferentialTests fills raw rows by position, 0
    // for name, 1 for count, 2 for score and 6 for tag.
    QList<orvex::AttributeDescription> attributes{
        {QStringLiteral("name"), AttributeType::string, true, true, {}},
        {QStringLiteral("count"), AttributeType::integer64, true, false, {}},
        {QStringLiteral("score"), AttributeType::doublePrecision, true, false, {}},
        {QStringLiteral("flag"), AttributeType::boolean, true, false, {}},
        {QStringLiteral("when"), AttributeType::date, true, false, {}},
        {QStringLiteral("payload"), AttributeType::transformable, true, false, {}},
        {QStringLiteral("tag"), AttributeType::string, false, false, {}},
    };
    // Appended last, so positions 0 to 6 mean the same with and without it.
    if (withExtra)
        attributes.append({QStringLiteral("extra"), AttributeType::string, true, true, {}});
    return std::make_shared<orvex::ManagedObjectModel>(
        QList<orvex::EntityDescription>{
            orvex::EntityDescription(QStringLiteral("Item"), attributes),
            orvex::EntityDescription(QStringLiteral("Other"), {{QStringLiteral("text"), AttributeType::string, true, false, {}}})},
        version);
}

} // namespace objectstoretest
