#pragma once
#include <QString>
#include <QVariantMap>
#include "Filter/Filter.h"

namespace ondrix {

/// A member of a compound filter whose kind is known to the stored form but
/// has no type of its own in this library yet (the single filters on
/// projects, notes, people, tags and full text). It keeps the member's
/// dictionary and type name exactly as read, so a compound filter that is
/// read and written again loses none of its members.
class StoredFilter final : public Filter {
public:
    StoredFilter(QString filterType, QVariantMap propertyDictionary);

    [[nodiscard]] QString filterType() const override { return m_filterType; }
    [[nodiscard]] QVariantMap propertyDictionary() const override { return m_propertyDictionary; }

private:
    QString m_filterType;
    QVariantMap m_propertyDictionary;
};

} // namespace ondrix
