#pragma once
#include <QHash>
#include <QString>
#include <memory>
#include "Platform/CloudKit/CKRecord.h"
#include "Platform/Core/Error.h"

namespace platform {

/// An error of the cloud database, with the numeric codes callers test for.
/// A partial failure carries the error of each item that failed, by record
/// or zone name.
class CKError : public Error {
public:
    enum class Code {
        partialFailure = 2,
        networkFailure = 4,     // transient: try again later
        notAuthenticated = 9,
        unknownItem = 11,
        changeTokenExpired = 21,
        zoneNotFound = 26,
        userDeletedZone = 28,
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
