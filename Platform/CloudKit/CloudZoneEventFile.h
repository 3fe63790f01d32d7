#pragma once
#include "OndrixCloudContainerExport.h"
#include <QByteArray>
#include <QHash>
#include <QString>
#include <optional>

namespace platform {

/// One zone event as the folder container keeps it: an installation made
/// the zone, or deleted it. A deletion says what it deleted: per
/// installation, the highest position of its files in the zone that the
/// deleting installation had seen (`covers`). Files after those were
/// written without knowledge of the deletion and outlive it, whatever the
/// clocks of the machines say. Deletions written before this was kept have
/// no `covers`; for them the writer's time is all there is.
struct ONDRIX_CLOUD_CONTAINER_EXPORT CloudZoneEventFile {
    using Positions = QHash<QString, qint64>;

    bool isDeleted = false;
    qint64 time = 0;   // milliseconds since 1970, the writer's clock
    std::optional<Positions> covers = std::nullopt;

    [[nodiscard]] QByteArray bytes() const;
    /// Throws CloudRecordFileError (corrupt) for anything that is not a whole
    /// zone event. Unknown keys are ignored.
    [[nodiscard]] static CloudZoneEventFile read(const QByteArray &bytes);

    friend bool operator==(const CloudZoneEventFile &, const CloudZoneEventFile &) = default;
};

} // namespace platform
