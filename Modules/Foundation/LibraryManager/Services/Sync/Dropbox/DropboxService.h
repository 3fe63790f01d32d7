#pragma once
#include <functional>
#include <memory>
#include "LibraryManager/Services/Sync/CloudService.h"
#include "OrvexFoundation/Core/Error.h"

class QObject;

namespace ondrix {

/// The cloud service over Dropbox (kind `dropboxService`).
class DropboxService : public CloudService {
public:
    static constexpr LibraryServiceType serviceType = LibraryServiceType::dropboxService;

    /// Why linking a Dropbox account did not happen.
    class ActivationError : public orvex::Error {
    public:
        enum class Case {
            failedAuthentication,   // the account linking ended with an error
            busy,                   // another linking is still under way
            canceledByUser,
            canceledByOS,           // the program did not start the linking
        };
        explicit ActivationError(Case errorCase);
        /// The linking ended with the client's error kind and its text
        /// ("No description" when the client gave none).
        static ActivationError failedAuthentication(QString oAuth2Error, QString description);
        ~ActivationError() override;

        [[nodiscard]] Case errorCase() const { return m_case; }
        [[nodiscard]] const QString &oAuth2Error() const { return m_oAuth2Error; }
        [[nodiscard]] QString domain() const override;
        [[nodiscard]] int code() const override;
        /// The linking's own text for a failed authentication, else the case.
        [[nodiscard]] QString description() const override;

    private:
        Case m_case;
        QString m_oAuth2Error;
        QString m_description;
    };
    using ActivationCompletion = std::function<void(std::shared_ptr<const ActivationError> error)>;

    ~DropboxService() override;

    [[nodiscard]] LibraryServiceType libraryServiceType() const override { return serviceType; }

    /// Starts linking an account, shown over `viewController` when there is
    /// one; returns at once. The completion, on the main thread, gets no
    /// error once linked (sync then on) or why not.
    virtual void activate(QObject *viewController, ActivationCompletion completion) = 0;
    /// Unlinks the account and stops all Dropbox work; returns at once. The
    /// completion, on the main thread, gets the error if unlinking failed.
    virtual void deactivate(ErrorCompletion completion) = 0;

protected:
    explicit DropboxService(LibraryManager &libraryManager) : CloudService(libraryManager) {}
};

} // namespace ondrix
