#pragma once
#include "OndrixLibraryExport.h"
#include <QString>
#include "OrvexFoundation/Core/Error.h"

namespace ondrix {

/// Why a store refused a name or a record. Store and record identifiers
/// arrive from downloads and imports, so each is checked before it names a
/// file or a record key. (Blob names are checked by the change-log store,
/// which refuses every path that would leave its blob folder.)
class ONDRIX_LIBRARY_EXPORT StoreError : public orvex::Error {
public:
    enum class Case {
        invalidStoreIdentifier,   ///< not one safe file name component
        invalidStoreLocation,     ///< a store entry whose name or extension names no store
        invalidRecordIdentifier,  ///< a part of a record key that contains ":"
    };

    StoreError(Case errorCase, QString detail);
    ~StoreError() override;

    [[nodiscard]] Case errorCase() const { return m_case; }
    /// The offending identifier, name or location.
    [[nodiscard]] QString detail() const { return m_detail; }
    [[nodiscard]] QString domain() const override;
    [[nodiscard]] int code() const override;
    [[nodiscard]] QString description() const override;

private:
    Case m_case;
    QString m_detail;
};

} // namespace ondrix
