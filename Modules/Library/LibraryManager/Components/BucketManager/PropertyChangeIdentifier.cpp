/*
 * Joins a model type, an identifier and a property name into a store key and splits such a key
 * again. Parsing demands exactly two separators, while building does not check the parts, so
 * isWellFormed tells whether a built key will parse back.
 */
#include "LibraryManager/Components/BucketManager/PropertyChangeIdentifier.h"

#include <QHashFunctions>
#include "OrvexFoundation/Logging/Logger.h"

namespace ondrix {

namespace {
constexpr QChar separator = QLatin1Char(':');
}

PropertyChangeIdentifier::PropertyChangeIdentifier(QString modelType, QString identifier, QString property)
    : m_modelType(std::move(modelType)), m_identifier(std::move(identifier)), m_property(std::move(property)) {}

std::optional<PropertyChangeIdentifier> PropertyChangeIdentifier::withStoreKey(const QString &storeKey) {
    // Every record read passes through here, so the parts are found without
    // splitting the key into a list.
    const qsizetype first = storeKey.indexOf(separator);
    const qsizetype second = first < 0 ? -1 : storeKey.indexOf(separator, first + 1);
    if (second < 0 || storeKey.indexOf(separator, second + 1) >= 0) {
        orvex::Log().error([&] {
            return QStringLiteral("Key ") + storeKey + QStringLiteral(" does not follow the expected format, skipping...");
        });
        return std::nullopt;
    }
    // For "Section:S1:title", first is 7 and second is 10, so the middle part starts at 8 and is
    // 10 - 7 - 1 = 2 characters long.
    return PropertyChangeIdentifier(storeKey.left(first), storeKey.mid(first + 1, second - first - 1),
                                    storeKey.mid(second + 1));
}

QString PropertyChangeIdentifier::storeKey() const {
    QString key;
    // The added 2 makes room for both separators.
    key.reserve(m_modelType.size() + m_identifier.size() + m_property.size() + 2);
    key += m_modelType;
    key += separator;
    key += m_identifier;
    key += separator;
    key += m_property;
    return key;
}

bool PropertyChangeIdentifier::isWellFormed() const {
    return !m_modelType.contains(separator) && !m_identifier.contains(separator) && !m_property.contains(separator);
}

size_t qHash(const PropertyChangeIdentifier &identifier, size_t seed) {
    // Uses the same three parts as the equality operator, so equal identifiers hash alike under
    // one seed.
    return qHashMulti(seed, identifier.modelType(), identifier.identifier(), identifier.property());
}

} // namespace ondrix
