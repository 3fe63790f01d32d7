#pragma once
#include "OndrixLibraryExport.h"
#include <QString>
#include <QUrl>
#include <optional>

namespace ondrix {

/// Something that takes blob files in: a store's blob repository, or the
/// staging folder of an import.
class ONDRIX_LIBRARY_EXPORT WritableBlobRepository {
public:
    virtual ~WritableBlobRepository() = default;

    /// Takes in the file at `from` and gives the identifier under which the
    /// repository now holds it; none when it did not take it.
    virtual std::optional<QString> addBlob(const QUrl &from) = 0;

protected:
    WritableBlobRepository() = default;
    WritableBlobRepository(const WritableBlobRepository &) = default;
    WritableBlobRepository &operator=(const WritableBlobRepository &) = default;
};

} // namespace ondrix
