#pragma once
#include "OndrixCloudContainerExport.h"
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <optional>
#include "Platform/CloudKit/CKRecord.h"
#include "Platform/Core/Error.h"

class QCborMap;
class QCborValue;

namespace platform {

/// Why a record file of the folder container cannot be read.
class ONDRIX_CLOUD_CONTAINER_EXPORT CloudRecordFileError : public Error {
public:
    enum class Case {
        corrupt,    // not a record file, truncated, or a field of the wrong kind
        unsafeName, // a zone, device or asset name that cannot name a file
    };
    CloudRecordFileError(Case errorCase, QString detail);
    ~CloudRecordFileError() override;

    [[nodiscard]] Case errorCase() const { return m_case; }
    [[nodiscard]] QString domain() const override;
    [[nodiscard]] int code() const override;
    [[nodiscard]] QString description() const override;

private:
    Case m_case;
    QString m_detail;
};

/// Whether a name can be one component of a path in the container folder:
/// not empty, not "." or "..", without "/", "\" or NUL, at most 255 bytes.
[[nodiscard]] ONDRIX_CLOUD_CONTAINER_EXPORT bool isSafeFileNameComponent(const QString &name);

/// Positions per installation as the container's files hold them: a map
/// from installation to a number, in key order.
[[nodiscard]] ONDRIX_CLOUD_CONTAINER_EXPORT QCborMap positionsMap(const QHash<QString, qint64> &positions);
/// Reads such a map; throws CloudRecordFileError (corrupt, naming `what`)
/// for anything else.
[[nodiscard]] ONDRIX_CLOUD_CONTAINER_EXPORT QHash<QString, qint64> readPositionsMap(const QCborValue &value, const QString &what);

/// One version of one record as the folder container keeps it: written by
/// one installation (`device`) at one time, either the whole record or a
/// tombstone that says it was deleted. Assets are separate files in the
/// writing installation's asset folder, named in the record file; the
/// record file is written only after its assets, so a reader that misses an
/// asset file knows the record has not fully arrived.
struct ONDRIX_CLOUD_CONTAINER_EXPORT CloudRecordFile {
    using Positions = QHash<QString, qint64>;

    CKRecord record;       // for a tombstone only type and identifier
    bool isDeleted = false;
    QString device;
    qint64 time = 0;       // milliseconds since 1970, the writer's clock
    /// What the writer had seen of the zone when it wrote: per installation,
    /// the highest position of its files there. A version whose writer saw
    /// another is the later of the two, whatever the clocks say. Versions
    /// written before this was kept have none.
    std::optional<Positions> seen = std::nullopt;

    /// The file's bytes (CBOR). An asset is written as its file's name.
    [[nodiscard]] QByteArray bytes() const;
    /// Reads a record file; asset fields become URLs of files in
    /// `assetFolder`. Throws CloudRecordFileError for anything that is not
    /// a whole record file or names a file unsafely. Unknown keys are
    /// ignored, so later versions can add some.
    [[nodiscard]] static CloudRecordFile read(const QByteArray &bytes, const QString &assetFolder);

    /// Several versions in one file (CBOR): what one call writes to one zone
    /// goes under one name with one flush, and a crash leaves all of them or
    /// none. Each version keeps the one-record form inside, in order.
    [[nodiscard]] static QByteArray batchBytes(const QList<CloudRecordFile> &files);
    /// The versions of a batch file, in order, all or nothing: throws
    /// CloudRecordFileError when the file or any version in it cannot be
    /// read whole, or it holds none.
    [[nodiscard]] static QList<CloudRecordFile> readBatch(const QByteArray &bytes, const QString &assetFolder);

    friend bool operator==(const CloudRecordFile &, const CloudRecordFile &) = default;
};

} // namespace platform
