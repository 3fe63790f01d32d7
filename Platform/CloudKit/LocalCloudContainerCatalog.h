#pragma once
#include "OndrixCloudContainerExport.h"
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include "Platform/CloudKit/CKRecord.h"
#include "Platform/CloudKit/CloudFileCheck.h"
#include "Platform/CloudKit/CloudRecordFile.h"
#include "Platform/CloudKit/CloudZoneEventFile.h"

namespace platform {

/// What the folder container's files hold, as the container reads them: the
/// files each installation's folder lists, and what each file turned out to
/// be when read. Files do not change once written, so what a file held is
/// remembered (by its size, time and inode) and read again only when the
/// file changed; the records' contents are not kept, only what tells
/// versions apart. Not locked: the container calls it under its own lock.
class ONDRIX_CLOUD_CONTAINER_EXPORT LocalCloudContainerCatalog {
public:
    using Positions = QHash<QString, qint64>;

    enum class Kind { zone, record, batch };

    /// One file of an installation's zone folder.
    struct Entry {
        QString device;
        QString zone;
        QString name;
        qint64 position = 0;
        Kind kind = Kind::record;

        /// "devices/<device>/<zone>/<name>": the file inside the container.
        [[nodiscard]] QString relativePath() const;
    };

    /// The files found in one pass over the folder (or over some zones).
    struct Listing {
        QList<Entry> entries;
        /// Per installation, the zone of each position present (of the
        /// zones listed).
        QHash<QString, QHash<qint64, qsizetype>> entryAtPosition;   // device → position → index in entries
        QHash<QString, QList<qsizetype>> entriesByZone;             // zone → indexes in entries
        /// Per installation, its highest position present.
        Positions highest;
        QStringList devices;

        [[nodiscard]] const Entry *entry(const QString &device, qint64 position) const;
        [[nodiscard]] QList<const Entry *> entriesOfZone(const QString &zone) const;
    };

    /// One version of a record as a whole file holds it, without its fields.
    struct Version {
        CKRecordID recordID;
        QString recordType;
        bool isDeleted = false;
        QString device;
        qint64 time = 0;
        std::optional<Positions> seen;
        qint64 position = 0;
        qsizetype index = 0;   // in its file
    };

    /// What a file turned out to be.
    struct Inspection {
        enum class State {
            whole,
            arriving,   // shorter than written, or an asset not there yet: it may still come whole
            damaged,    // it arrived whole but cannot be used, for good
        };
        State state = State::arriving;
        QString problem;                      // why it is not whole
        QStringList missingAssets;            // asset file names not there (yet)
        /// For a damaged file: whether its bytes are the ones written (it
        /// was written unreadable) rather than changed since.
        bool matchesCheck = false;
        std::optional<CloudZoneEventFile> zoneEvent;
        QList<Version> versions;              // of a whole record or batch file
        qint64 time = 0;                      // the writer's clock of the file, when it could be read
        /// The versions with their fields, when asked for and whole.
        QList<CloudRecordFile> records;
    };

    explicit LocalCloudContainerCatalog(QString folder);

    [[nodiscard]] const QString &folder() const { return m_folder; }
    [[nodiscard]] QString devicesPath() const;
    [[nodiscard]] QString zonePath(const QString &device, const QString &zone) const;

    /// Every installation's files of every zone, or of the given zones only.
    [[nodiscard]] Listing list(const std::optional<QStringList> &onlyZones = std::nullopt) const;
    /// `earlier` (a listing of every zone) with `zone` listed afresh in
    /// every installation's folder, as `list()` would order it. Positions
    /// that arrived since in other zones are not in it: a reader awaits them
    /// and finds them in their zone later.
    [[nodiscard]] Listing relisted(const Listing &earlier, const QString &zone) const;
    /// The files of one installation's folder, every zone.
    [[nodiscard]] Listing listDevice(const QString &device) const;

    /// Reads a file, or tells what it held from an earlier reading when it
    /// has not changed since. With `withRecords` the versions' fields are
    /// read too (the file is read again when what it held was remembered).
    [[nodiscard]] Inspection inspect(const Entry &entry, bool withRecords = false);
    /// Forgets what was read of every file.
    void forget();
    /// Remembers the versions a file was just written with (`size` bytes),
    /// so that reading it back, as its writer's next look at the database
    /// does, needs neither reading nor parsing it. Kept until it is read
    /// back with its records once, and only up to a bound in all.
    void rememberWritten(const Entry &entry, QList<CloudRecordFile> records, qint64 size);

    /// A file's name: its position in sixteen digits and its extension.
    [[nodiscard]] static QString positionName(qint64 position, const QString &extension);
    [[nodiscard]] static QString extension(Kind kind);

private:
    struct Remembered;
    [[nodiscard]] Inspection read(const Entry &entry, bool withRecords) const;

    struct Written;
    QString m_folder;
    QHash<QString, std::shared_ptr<const Remembered>> m_remembered;   // by relative path
    QHash<QString, std::shared_ptr<Written>> m_written;              // by relative path
    QList<QString> m_writtenOrder;
    qint64 m_writtenSize = 0;
};

} // namespace platform
