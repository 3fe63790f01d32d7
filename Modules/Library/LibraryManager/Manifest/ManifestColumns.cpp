/*
 * Checks the key properties of an entry type once, at construction, and then serves as the list
 * that names and values are checked against before they reach SQL. A lookup by name leads to the
 * declared property, whose type decides how a value is converted for its column. Bad declarations
 * stop the process, while bad names or values in a request throw.
 */
#include "LibraryManager/Manifest/ManifestColumns.h"
#include "LibraryManager/Manifest/ManifestKeyPropertyError.h"
#include "OrvexFoundation/Core/FatalError.h"
#include "OrvexFoundation/PropertyDictionary/PropertyValue.h"
#include "Platform/Dates/Date.h"
#include "Platform/Values/Value.h"

namespace ondrix {

namespace {

bool isPlainIdentifier(const QString &name) {
    // The first character must be an ASCII letter, so a name such as "_row" is refused even though
    // later characters may be underscores.
    if (name.isEmpty() || !(name.front().isLetter() && name.front().unicode() < 128))
        return false;
    for (const QChar character : name) {
        const char16_t unit = character.unicode();
        const bool allowed = (unit >= u'a' && unit <= u'z') || (unit >= u'A' && unit <= u'Z') ||
                             (unit >= u'0' && unit <= u'9') || unit == u'_';
        if (!allowed)
            return false;
    }
    return true;
}

} // namespace

ManifestColumns::ManifestColumns(QList<ManifestKeyProperty> keyProperties, const QStringList &reservedNames)
    : m_keyProperties(std::move(keyProperties)) {
    for (qsizetype index = 0; index < m_keyProperties.size(); ++index) {
        const QString &name = m_keyProperties.at(index).name;
        if (!isPlainIdentifier(name))
            orvex::fatalError(QStringLiteral("Manifest key property \"%1\" is not a plain identifier").arg(name));
        if (reservedNames.contains(name, Qt::CaseInsensitive))
            orvex::fatalError(QStringLiteral("Manifest key property \"%1\" uses a reserved column name").arg(name));
        // SQLite compares identifiers without regard to case.
        for (const ManifestKeyProperty &earlier : std::as_const(m_keyProperties).first(index)) {
            if (earlier.name.compare(name, Qt::CaseInsensitive) == 0)
                orvex::fatalError(QStringLiteral("Manifest key property \"%1\" is listed twice").arg(name));
        }
        // Positions stay right when the object is copied or moved, which pointers into the list
        // would not. The lookup is exact about case, unlike the check for duplicates: with "Kind"
        // declared, "kind" is unknown.
        m_indexByName.insert(name, index);
    }
}

const ManifestKeyProperty &ManifestColumns::keyProperty(const QString &name) const {
    const auto found = m_indexByName.constFind(name);
    if (found == m_indexByName.cend())
        throw ManifestKeyPropertyError(ManifestKeyPropertyError::Case::unknownProperty, name);
    return m_keyProperties.at(*found);
}

// Two results must be kept apart: an invalid QVariant is a proper value, stored as NULL, while no
// result at all means that the value does not fit the type.
std::optional<QVariant> ManifestColumns::storedValue(const QVariant &value, ManifestAttributeType type) {
    if (orvex::valueRepresentsNil(value))
        return QVariant();
    switch (type) {
    case ManifestAttributeType::integer16: {
        // Reading into a qint16 keeps the value within the column's range; it is then widened, so
        // that all integer columns bind as qint64.
        qint16 number = 0;
        if (orvex::readPropertyValue(value, number))
            return QVariant::fromValue(qint64(number));
        break;
    }
    case ManifestAttributeType::integer64: {
        qint64 number = 0;
        if (orvex::readPropertyValue(value, number))
            return QVariant::fromValue(number);
        break;
    }
    case ManifestAttributeType::string: {
        QString text;
        if (orvex::readPropertyValue(value, text))
            return text;
        break;
    }
    case ManifestAttributeType::boolean: {
        bool flag = false;
        if (orvex::readPropertyValue(value, flag))
            return QVariant::fromValue(qint64(flag ? 1 : 0));
        break;
    }
    case ManifestAttributeType::date: {
        platform::Date date;
        if (orvex::readPropertyValue(value, date))
            return date.timeIntervalSinceReferenceDate();
        break;
    }
    }
    return std::nullopt;
}

QVariant ManifestColumns::storedValue(const QString &name, const QVariant &value) const {
    const ManifestKeyProperty &property = keyProperty(name);
    std::optional<QVariant> stored = storedValue(value, property.attributeType);
    if (!stored)
        throw ManifestKeyPropertyError(ManifestKeyPropertyError::Case::valueOfWrongType, name,
                                       QStringLiteral("%1 is not a %2")
                                           .arg(platform::valueDescription(value), description(property.attributeType)));
    // May be an invalid QVariant, for a nil value: nil fits a column of any type.
    return *std::move(stored);
}

QString ManifestColumns::quoted(const QString &identifier) {
    // Nothing is escaped here. That works because `isPlainIdentifier` lets no quotation mark
    // through; table and column names fixed in code have to keep to the same rule.
    return QLatin1Char('"') + identifier + QLatin1Char('"');
}

} // namespace ondrix
