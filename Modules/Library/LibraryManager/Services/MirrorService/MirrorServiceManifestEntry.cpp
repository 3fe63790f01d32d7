/*
 * Translates rows of the mirror manifest between typed fields and a dictionary with text keys. The
 * raw values of the property enum are those keys, and writing, reading and the key columns all
 * take them from there, so the names cannot drift apart. Equality and the debug text are built on
 * the written dictionary too, which makes it the one place that decides what belongs to a row.
 */
#include "LibraryManager/Services/MirrorService/MirrorServiceManifestEntry.h"

#include "OrvexFoundation/Core/RawRepresentable.h"
#include "OrvexFoundation/PropertyDictionary/PropertyDictionaryTransformable.h"
#include "Platform/Values/Value.h"

namespace ondrix {

using MirrorEntryType = MirrorServiceManifestEntryType;
using MirrorEntryKey = MirrorServiceManifestEntryProperty;

// These texts are the stored form of a type, so changing one would leave rows written earlier
// unrecognised. A new case needs a line here and a place in the list of fromRawValue below.
QString rawValue(MirrorServiceManifestEntryType type) {
    switch (type) {
    case MirrorEntryType::document: return QStringLiteral("document");
    case MirrorEntryType::smartOverview: return QStringLiteral("smartOverview");
    case MirrorEntryType::category: return QStringLiteral("category");
    case MirrorEntryType::categoryRelationship: return QStringLiteral("categoryRelationship");
    }
    // Reached only with a value outside the enum. Leaving out a default label lets the compiler
    // warn about a case without a text.
    return {};
}

std::optional<MirrorServiceManifestEntryType> fromRawValue(std::type_identity<MirrorServiceManifestEntryType>,
                                                           const QString &rawValue) {
    return orvex::caseWithRawValue(rawValue, {MirrorEntryType::document, MirrorEntryType::smartOverview,
                                              MirrorEntryType::category, MirrorEntryType::categoryRelationship});
}

QString rawValue(MirrorServiceManifestEntryProperty key) {
    switch (key) {
    case MirrorEntryKey::identifier: return QStringLiteral("identifier");
    case MirrorEntryKey::mirror: return QStringLiteral("mirror");
    case MirrorEntryKey::type: return QStringLiteral("type");
    case MirrorEntryKey::path: return QStringLiteral("path");
    case MirrorEntryKey::checksum: return QStringLiteral("checksum");
    case MirrorEntryKey::extensibleProperties: return QStringLiteral("extensibleProperties");
    }
    return {};
}

std::optional<MirrorServiceManifestEntryProperty> fromRawValue(std::type_identity<MirrorServiceManifestEntryProperty>,
                                                               const QString &rawValue) {
    // A property missing from this list would still have a raw value but could not be found again
    // from it.
    return orvex::caseWithRawValue(rawValue, {MirrorEntryKey::identifier, MirrorEntryKey::mirror, MirrorEntryKey::type,
                                              MirrorEntryKey::path, MirrorEntryKey::checksum,
                                              MirrorEntryKey::extensibleProperties});
}

MirrorServiceManifestEntry MirrorServiceManifestEntry::withPropertyDictionary(const QVariantMap &dictionary) {
    return orvex::withPropertyDictionary<MirrorServiceManifestEntry>(dictionary);
}

// The five texts are present even when empty, so a plain row gives five keys. The sixth appears
// only when set, which keeps absent data apart from empty data.
QVariantMap MirrorServiceManifestEntry::propertyDictionary() const {
    QVariantMap dictionary{{rawValue(MirrorEntryKey::identifier), m_identifier},
                           {rawValue(MirrorEntryKey::mirror), m_mirror},
                           {rawValue(MirrorEntryKey::type), m_type},
                           {rawValue(MirrorEntryKey::path), m_path},
                           {rawValue(MirrorEntryKey::checksum), m_checksum}};
    if (m_extensibleProperties)
        dictionary.insert(rawValue(MirrorEntryKey::extensibleProperties), *m_extensibleProperties);
    return dictionary;
}

void MirrorServiceManifestEntry::setPropertyValues(const QVariantMap &dictionary) {
    // Nothing is converted: a number 5 under "path" is ignored, not read as "5". A missing key
    // gives an invalid variant, which fails the same test and leaves the field as it was.
    const auto readText = [&](MirrorEntryKey key, QString &field) {
        const QVariant value = dictionary.value(rawValue(key));
        if (value.typeId() == QMetaType::QString)
            field = value.toString();
    };
    readText(MirrorEntryKey::identifier, m_identifier);
    readText(MirrorEntryKey::mirror, m_mirror);
    readText(MirrorEntryKey::type, m_type);
    readText(MirrorEntryKey::path, m_path);
    readText(MirrorEntryKey::checksum, m_checksum);
    // A dictionary without this key does not clear data set earlier; only the setter can do that.
    const QVariant data = dictionary.value(rawValue(MirrorEntryKey::extensibleProperties));
    if (data.typeId() == QMetaType::QByteArray)
        m_extensibleProperties = data.toByteArray();
}

QString MirrorServiceManifestEntry::debugDescription() const {
    return orvex::debugDescription(QStringLiteral("MirrorServiceManifestEntry"), propertyDictionary());
}

QList<ManifestKeyProperty> MirrorServiceManifestEntry::keyProperties() {
    return {{rawValue(MirrorEntryKey::identifier), ManifestAttributeType::string},
            {rawValue(MirrorEntryKey::mirror), ManifestAttributeType::string}};
}

QStringList MirrorServiceManifestEntry::primaryKeyProperties() {
    // The pair is needed because one project can be in several mirrors: in two mirrors it has two
    // rows with the same identifier.
    return {rawValue(MirrorEntryKey::identifier), rawValue(MirrorEntryKey::mirror)};
}

bool operator==(const MirrorServiceManifestEntry &a, const MirrorServiceManifestEntry &b) {
    // A new field takes part in the comparison as soon as propertyDictionary writes it.
    return platform::dictionariesEqual(a.propertyDictionary(), b.propertyDictionary());
}

} // namespace ondrix
