#pragma once
#include "OndrixSyncExport.h"
#include <QString>
#include "OrvexFoundation/Core/Error.h"

namespace ondrix {

/// Why the "changesData" of a downloaded change set cannot be read. A change
/// set that fails is never applied, not even in part.
class ONDRIX_SYNC_EXPORT ChangesDataError : public orvex::Error {
public:
    enum class Case {
        notGzip,        // missing, damaged or truncated gzip
        tooLarge,       // inflates past the limit
        notJSONArray,   // not a JSON array of dictionaries
        unreadableChange, // a dictionary that is no change record
    };

    ChangesDataError(Case errorCase, QString detail);
    ~ChangesDataError() override;

    [[nodiscard]] Case errorCase() const { return m_case; }
    [[nodiscard]] QString domain() const override;
    [[nodiscard]] int code() const override;
    [[nodiscard]] QString description() const override;

private:
    Case m_case;
    QString m_detail;
};

} // namespace ondrix
