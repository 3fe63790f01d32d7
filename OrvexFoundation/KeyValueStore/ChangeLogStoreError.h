#pragma once
#include "OrvexFoundationExport.h"
#include <QString>
#include "OrvexFoundation/Core/Error.h"

namespace orvex {

/// Why a change-log store refused or failed an operation. A database failure
/// carries SQLite's own error as the underlying error.
class ORVEX_FOUNDATION_EXPORT ChangeLogStoreError : public Error {
public:
    enum class Case {
        invalidLocation,   ///< the location is no local folder, or it cannot be made one
        databaseFailure,   ///< SQLite failed: unreadable file, full disk, lock held too long, …
        unsupportedFormat, ///< the database was written by a newer version of the store
        invalidKey,        ///< a key that cannot be stored exactly (broken UTF-16)
        invalidValue,      ///< a value with no stored form (it would come back different)
        invalidRecord,     ///< an appended change record with an unusable timestamp
        clockExhausted,    ///< no later timestamp is left to give a new change
        corruptValue,      ///< a stored value that does not decode
        invalidBlobPath,   ///< a blob path that is not one plain file name inside the blob folder
        blobNotFound,      ///< no blob, or no source file, at the path
        blobFailure,       ///< a blob file could not be read, written or removed
        damagedDatabase,   ///< the store's database file is empty or no database: never started afresh over it
    };

    ChangeLogStoreError(Case errorCase, QString detail);
    ~ChangeLogStoreError() override;

    [[nodiscard]] Case errorCase() const { return m_case; }
    [[nodiscard]] QString detail() const { return m_detail; }
    [[nodiscard]] QString domain() const override;
    [[nodiscard]] int code() const override;
    [[nodiscard]] QString description() const override;

private:
    Case m_case;
    QString m_detail;
};

} // namespace orvex
