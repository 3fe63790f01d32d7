#pragma once
#include "OndrixLibraryExport.h"
#include <QHash>
#include <QString>
#include <optional>

namespace ondrix {

/// Turns a hardware model identifier ("MacBookPro18,3") into a name people
/// read: first through a table of known models, then through the model
/// family the identifier begins with.
class ONDRIX_LIBRARY_EXPORT DeviceTypeRegistry {
public:
    explicit DeviceTypeRegistry(QHash<QString, QString> knownDeviceTypes);

    /// The registry over the framework's "DeviceTypes.json", made on first use.
    /// A resource that is missing or not a JSON object of texts is a broken
    /// build and stops the process.
    [[nodiscard]] static const DeviceTypeRegistry &shared();

    [[nodiscard]] const QHash<QString, QString> &knownDeviceTypes() const { return m_knownDeviceTypes; }

    /// The table's name for exactly this identifier, else the family name of
    /// the first prefix it begins with (case-sensitively, longer prefixes
    /// before the shorter ones they begin with), else none.
    [[nodiscard]] std::optional<QString> description(const QString &forModel) const;

    /// The known models as the framework's JSON resource holds them: one JSON
    /// object of texts. None when the data is anything else.
    [[nodiscard]] static std::optional<QHash<QString, QString>> knownDeviceTypesWithJSON(const QByteArray &data);

private:
    QHash<QString, QString> m_knownDeviceTypes;
};

} // namespace ondrix
