#pragma once
#include "OndrixCloudContainerExport.h"
#include <QByteArray>
#include <QList>
#include <QString>

namespace platform {

/// What one installation of the folder container could not read of the
/// others' files, kept in its own folder ("devices/<device>/unreadable") so
/// that each writer learns of its files that readers could not use and
/// writes their contents again. Readers of versions that do not know the
/// file pass it over.
struct ONDRIX_CLOUD_CONTAINER_EXPORT CloudReadFailureReport {
    struct Entry {
        enum class Kind {
            damaged,        // the file arrived whole and cannot be read
            assetMissing,   // the file names an asset that is not there
        };
        QString device;     // the writer
        QString zone;
        qint64 position = 0;
        Kind kind = Kind::damaged;

        /// One text per entry, to tell entries apart and remember them.
        [[nodiscard]] QString key() const;
        friend bool operator==(const Entry &, const Entry &) = default;
    };

    /// The entries kept: later ones replace the earliest past this many.
    static constexpr qsizetype maximumEntries = 1000;

    QList<Entry> entries;

    /// Adds an entry not there yet; false when it was there.
    bool add(const Entry &entry);
    [[nodiscard]] QByteArray bytes() const;
    /// The entries of a report file; what cannot be read counts as none.
    [[nodiscard]] static CloudReadFailureReport read(const QByteArray &bytes);
};

} // namespace platform
