#pragma once
#include "OndrixCloudContainerExport.h"
#include <QByteArray>
#include <QHash>
#include <QString>
#include <optional>

namespace platform {

/// What the writer of one file of the folder container recorded beside it
/// (under the file's position with the extension "check"): its size and
/// SHA-256, and those of every asset it names. With it a reader tells a
/// file that has not fully arrived (shorter than recorded, an asset not
/// there yet) from one that arrived whole but was damaged on the way or on
/// disk (its bytes differ from what was written). Readers of versions that
/// do not know these files pass them over.
struct ONDRIX_CLOUD_CONTAINER_EXPORT CloudFileCheck {
    struct Digest {
        qint64 size = 0;
        QByteArray sha256;

        friend bool operator==(const Digest &, const Digest &) = default;
    };

    Digest file;
    QHash<QString, Digest> assets;   // by asset file name

    /// How a file, or an asset, compares with what was written.
    enum class Verdict { matches, shorter, differs };

    [[nodiscard]] static Digest digest(const QByteArray &bytes);
    [[nodiscard]] static Verdict compare(const Digest &written, const QByteArray &bytes);

    [[nodiscard]] QByteArray bytes() const;
    /// None for bytes that are no whole check file.
    [[nodiscard]] static std::optional<CloudFileCheck> read(const QByteArray &bytes);

    friend bool operator==(const CloudFileCheck &, const CloudFileCheck &) = default;
};

} // namespace platform
