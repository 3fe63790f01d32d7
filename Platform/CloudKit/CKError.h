#pragma once
#include "OndrixCloudContainerExport.h"
#include <QHash>
#include <QString>
#include <memory>
#include "Platform/CloudKit/CKRecord.h"
#include "Platform/Core/Error.h"

namespace platform {

/// An error of the cloud database, with the numeric codes callers test for.
/// A partial failure carries the error of each item that failed, by record
/// or zone name.
class ONDRIX_CLOUD_CONTAINER_EXPORT CKError : public Error {
public:
    enum class Code {
        partialFailure = 2,
        networkUnavailable = 3, // the database cannot be reached at all (its folder is missing)
        networkFailure = 4,     // transient: try again later
        notAuthenticated = 9,
        permissionFailure = 10, // the database may be read but not written
        unknownItem = 11,
        changeTokenExpired = 21,
        quotaExceeded = 25,     // no room is left for what is written
        zoneNotFound = 26,
        userDeletedZone = 28,
        // The folder container's own: another installation writes under this
        // installation's identity (a copied library).
        identityInUse = 1000,
    };

    explicit CKError(Code code, QString detail = {});
    ~CKError() override;

    [[nodiscard]] Code errorCode() const { return m_code; }
    [[nodiscard]] QString domain() const override;
    [[nodiscard]] int code() const override { return static_cast<int>(m_code); }
    [[nodiscard]] QString description() const override;

    /// Per-item errors of a partial failure, by record name or zone name.
    [[nodiscard]] const QHash<QString, std::shared_ptr<const CKError>> &partialErrorsByItemID() const {
        return m_partialErrors;
    }
    void setPartialError(const QString &itemName, std::shared_ptr<const CKError> error) {
        m_partialErrors.insert(itemName, std::move(error));
    }

private:
    Code m_code;
    QString m_detail;
    QHash<QString, std::shared_ptr<const CKError>> m_partialErrors;
};

} // namespace platform
