#pragma once
#include "OndrixPlatformExport.h"
#include <QString>
#include <exception>
#include <memory>
#include <string>

namespace platform {

/// Base of every error the system throws or hands to a completion handler.
/// Carries a domain, a code and a description, with an optional failure
/// reason, recovery suggestion and underlying error; each subclass gives the
/// description text of its case.
class ONDRIX_PLATFORM_EXPORT Error : public std::exception {
public:
    Error() = default;
    Error(QString domain, int code, QString description = {});
    ~Error() override;

    [[nodiscard]] virtual QString domain() const { return m_domain; }
    [[nodiscard]] virtual int code() const { return m_code; }
    [[nodiscard]] virtual QString description() const { return m_description; }
    [[nodiscard]] QString failureReason() const { return m_failureReason; }
    [[nodiscard]] QString recoverySuggestion() const { return m_recoverySuggestion; }
    [[nodiscard]] std::shared_ptr<const Error> underlyingError() const { return m_underlyingError; }

    void setFailureReason(const QString &reason) { m_failureReason = reason; }
    void setRecoverySuggestion(const QString &suggestion) { m_recoverySuggestion = suggestion; }
    void setUnderlyingError(std::shared_ptr<const Error> error) { m_underlyingError = std::move(error); }

    /// The description as UTF-8, kept alive by the error itself.
    [[nodiscard]] const char *what() const noexcept override;

private:
    QString m_domain;
    int m_code = 0;
    QString m_description;
    QString m_failureReason;
    QString m_recoverySuggestion;
    std::shared_ptr<const Error> m_underlyingError;
    mutable std::string m_what;
};

/// A completion handler's error: null is success.
using ErrorPointer = std::shared_ptr<const Error>;

} // namespace platform
