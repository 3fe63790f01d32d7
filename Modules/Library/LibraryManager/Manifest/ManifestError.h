#pragma once
#include "OndrixLibraryExport.h"
#include <QString>
#include "OrvexFoundation/Core/Error.h"

namespace ondrix {

/// Errors about a manifest as a whole, each with a reason text.
class ONDRIX_LIBRARY_EXPORT ManifestError : public orvex::Error {
public:
    enum class Case {
        stackNotSetup,         ///< the manifest's database cannot be used
        noManifestAvailable,   ///< an owner's optional manifest is missing
    };

    ManifestError(Case errorCase, QString reason);
    ~ManifestError() override;

    [[nodiscard]] static ManifestError stackNotSetup(const QString &reason);
    [[nodiscard]] static ManifestError noManifestAvailable(const QString &reason);

    [[nodiscard]] Case errorCase() const { return m_case; }
    [[nodiscard]] QString reason() const { return m_reason; }
    [[nodiscard]] QString domain() const override;
    [[nodiscard]] int code() const override;
    /// The reason.
    [[nodiscard]] QString description() const override;

private:
    Case m_case;
    QString m_reason;
};

} // namespace ondrix
