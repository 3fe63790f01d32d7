#pragma once
#include "OndrixSyncExport.h"
#include "OrvexFoundation/Core/Error.h"

namespace ondrix {

/// Why a cloud service's download stopped. Codes are the cases' positions.
class ONDRIX_SYNC_EXPORT CloudServiceDownloadError : public orvex::Error {
public:
    enum class Case {
        unknownRecordType,         // a changed record of a type this build does not know
        unknownModelVersion,       // a record or payload of a newer data model
        missingStore,              // the store to apply to could not be made or opened
        failedToReadBundlePayload, // a downloaded bundle could not be read
    };

    explicit CloudServiceDownloadError(Case errorCase);
    ~CloudServiceDownloadError() override;

    [[nodiscard]] Case errorCase() const { return m_case; }
    [[nodiscard]] QString domain() const override;
    [[nodiscard]] int code() const override;
    [[nodiscard]] QString description() const override;

    friend bool operator==(const CloudServiceDownloadError &a, const CloudServiceDownloadError &b) {
        return a.m_case == b.m_case;
    }

private:
    Case m_case;
};

} // namespace ondrix
