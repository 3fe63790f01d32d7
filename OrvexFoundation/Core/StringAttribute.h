#pragma once
#include "OrvexFoundationExport.h"
#include <QString>
#include <QVariant>
#include <QVariantMap>

namespace orvex {

/// One attribute of attributed text: its key and its value.
class ORVEX_FOUNDATION_EXPORT StringAttribute {
public:
    StringAttribute() = default;
    StringAttribute(QString key, QVariant value);

    [[nodiscard]] QString key() const { return m_key; }
    [[nodiscard]] QVariant value() const { return m_value; }

    /// The one-entry attributes dictionary {key: value}.
    [[nodiscard]] QVariantMap dictionaryRepresentation() const;

    /// Equal keys and equal values by deep value equality.
    friend ORVEX_FOUNDATION_EXPORT bool operator==(const StringAttribute &a, const StringAttribute &b);

private:
    QString m_key;
    QVariant m_value;
};

ORVEX_FOUNDATION_EXPORT size_t qHash(const StringAttribute &attribute, size_t seed = 0);

} // namespace orvex
