#pragma once
#include "OndrixLibraryExport.h"
#include <QString>
#include "OrvexFoundation/Core/Error.h"

namespace ondrix {

/// The store manager's own errors.
class ONDRIX_LIBRARY_EXPORT StoreManagerError : public orvex::Error {
public:
    enum class Case {
        storeNotFound,   ///< a registered store whose file or folder is gone
    };

    StoreManagerError(Case errorCase, QString identifier);
    ~StoreManagerError() override;

    [[nodiscard]] Case errorCase() const { return m_case; }
    /// The store identifier the error is about.
    [[nodiscard]] QString identifier() const { return m_identifier; }
    [[nodiscard]] QString domain() const override;
    [[nodiscard]] int code() const override;
    [[nodiscard]] QString description() const override;

private:
    Case m_case;
    QString m_identifier;
};

} // namespace ondrix
