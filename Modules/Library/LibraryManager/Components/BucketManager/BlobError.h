#pragma once
#include "OndrixLibraryExport.h"
#include <QString>
#include "OrvexFoundation/Core/Error.h"

namespace ondrix {

/// Why a blob could not be imported into a store.
class ONDRIX_LIBRARY_EXPORT BlobError : public orvex::Error {
public:
    enum class Case {
        noStoreFound,                ///< no store has the identifier the blob was meant for
        attemptToImportNonFileBlob,  ///< nothing exists at the source location, or it is a folder
    };

    BlobError(Case errorCase, QString detail);
    ~BlobError() override;

    [[nodiscard]] Case errorCase() const { return m_case; }
    /// The store identifier or the source path.
    [[nodiscard]] QString detail() const { return m_detail; }
    [[nodiscard]] QString domain() const override;
    [[nodiscard]] int code() const override;
    [[nodiscard]] QString description() const override;

private:
    Case m_case;
    QString m_detail;
};

} // namespace ondrix
