/*
 * Turns a hardware model identifier into a readable name. The shared registry loads its table from
 * a JSON resource on first use and ends the program if that is missing or malformed. A lookup
 * tries the exact model in the table, then the family prefixes.
 */
#include "LibraryManager/Models/SettingsParts/DeviceTypeRegistry.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <utility>
#include "Core/FoundationBundle.h"
#include "OrvexFoundation/Core/FatalError.h"
#include "Platform/Resources/Bundle.h"

namespace ondrix {

namespace {

struct FamilyPrefix {
    const char *prefix;
    const char *name;
};

// Longer prefixes come before the shorter ones they begin with.
constexpr FamilyPrefix familyPrefixes[] = {
    {"iPhone", "iPhone"},
    {"iPod", "iPod"},
    {"iPad", "iPad"},
    {"Watch", "Apple Watch"},
    {"iMacPro", "iMac Pro"},
    {"iMac", "iMac"},
    {"MacBookAir", "MacBook Air"},
    {"MacBookPro", "MacBook Pro"},
    {"MacBook", "MacBook"},
    {"Macmini", "Mac mini"},
    {"MacPro", "Mac Pro"},
};

} // namespace

DeviceTypeRegistry::DeviceTypeRegistry(QHash<QString, QString> knownDeviceTypes)
    : m_knownDeviceTypes(std::move(knownDeviceTypes)) {}

const DeviceTypeRegistry &DeviceTypeRegistry::shared() {
    // Built once, on the first call, even with several threads. It is never deleted, so it stays
    // usable while other static objects are destroyed at exit.
    static const DeviceTypeRegistry *const registry = [] {
        const std::optional<QByteArray> data = foundationBundle().data(QStringLiteral("DeviceTypes"), QStringLiteral("json"));
        if (!data)
            orvex::fatalError(QStringLiteral("The framework resource DeviceTypes.json is missing."));
        std::optional<QHash<QString, QString>> table = knownDeviceTypesWithJSON(*data);
        if (!table)
            orvex::fatalError(QStringLiteral("The framework resource DeviceTypes.json is not a JSON object of texts."));
        return new DeviceTypeRegistry(std::move(*table));
    }();
    return *registry;
}

std::optional<QString> DeviceTypeRegistry::description(const QString &forModel) const {
    if (!m_knownDeviceTypes.isEmpty()) {
        const auto known = m_knownDeviceTypes.constFind(forModel);
        if (known != m_knownDeviceTypes.cend())
            return *known;
    }
    for (const FamilyPrefix &family : familyPrefixes) {
        // The first match wins: a "MacBookPro18,3" absent from the table gives "MacBook Pro", but
        // would give "MacBook" if that shorter prefix came first.
        if (forModel.startsWith(QLatin1String(family.prefix), Qt::CaseSensitive))
            return QString::fromUtf8(family.name);
    }
    return std::nullopt;
}

std::optional<QHash<QString, QString>> DeviceTypeRegistry::knownDeviceTypesWithJSON(const QByteArray &data) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    // A top-level array parses without error, hence the second test. An empty object is accepted
    // and gives an empty table.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    QHash<QString, QString> table;
    table.reserve(object.size());
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        // One value that is not text rejects the whole table instead of leaving a gap in it.
        if (!it.value().isString())
            return std::nullopt;
        table.insert(it.key(), it.value().toString());
    }
    return table;
}

} // namespace ondrix
