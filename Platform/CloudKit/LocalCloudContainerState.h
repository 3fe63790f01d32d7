#pragma once
#include "OndrixCloudContainerExport.h"
#include <QByteArray>
#include <QSet>
#include <QString>
#include <optional>

namespace platform {

/// What one installation remembers of its own use of a folder container,
/// kept in its library rather than in the shared folder: the last position
/// it wrote under its identity (a copy of the library that finds a later one
/// there knows that another installation writes under the same identity),
/// and the reports of unreadable files it has answered.
struct ONDRIX_CLOUD_CONTAINER_EXPORT LocalCloudContainerState {
    std::optional<qint64> lastPosition;
    QSet<QString> answeredReports;

    [[nodiscard]] QByteArray bytes() const;
    /// What cannot be read counts as nothing remembered.
    [[nodiscard]] static LocalCloudContainerState read(const QByteArray &bytes);
};

} // namespace platform
