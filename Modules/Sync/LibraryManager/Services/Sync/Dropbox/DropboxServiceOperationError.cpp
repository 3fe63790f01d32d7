/*
 * Builds the errors that Dropbox operations end with and turns a caught exception into one. An
 * error is a case plus an optional detail text; the factories choose the detail, and those that
 * wrap another error also hand it to the base class as the underlying error. description() joins
 * case name and detail, while is() tests a shared error pointer for one case.
 */
#include "LibraryManager/Services/Sync/Dropbox/DropboxServiceOperationError.h"

#include "LibraryManager/Services/Sync/CloudService.h"
#include "Platform/Dropbox/DropboxCallError.h"

namespace ondrix {

DropboxServiceOperationError::DropboxServiceOperationError(Case errorCase, QString detail)
    : m_case(errorCase), m_detail(std::move(detail)) {}

DropboxServiceOperationError::~DropboxServiceOperationError() = default;

DropboxServiceOperationError DropboxServiceOperationError::unreadableFile(const QString &path) {
    return DropboxServiceOperationError(Case::unreadableFile, path);
}

DropboxServiceOperationError DropboxServiceOperationError::failedJSONGeneration(const QString &description) {
    return DropboxServiceOperationError(Case::failedJSONGeneration, description);
}

DropboxServiceOperationError DropboxServiceOperationError::callError(Case errorCase,
                                                                     std::shared_ptr<const platform::DropboxCallError> error) {
    // A null call error is accepted: the detail stays empty, so description() gives just the case
    // name.
    DropboxServiceOperationError result(errorCase, error ? error->description() : QString());
    // Copied before the next line moves from the pointer; swapping the two would leave m_callError
    // null.
    result.m_callError = error;
    result.setUnderlyingError(std::move(error));
    return result;
}

DropboxServiceOperationError DropboxServiceOperationError::filesystemError(orvex::ErrorPointer error,
                                                                           const QString &description) {
    DropboxServiceOperationError result(Case::filesystemError, description);
    result.setUnderlyingError(std::move(error));
    return result;
}

std::shared_ptr<const platform::DropboxCallError> DropboxServiceOperationError::callError() const { return m_callError; }

QString DropboxServiceOperationError::domain() const { return QStringLiteral("DropboxService.OperationError"); }

QString DropboxServiceOperationError::description() const {
    // Indexed by the case's numeric value, so the order must match the enum: uploadError is 2 and
    // picks names[2]. A case added to the enum needs its name at the same position here, or
    // lookups shift or run past the end.
    static const char *const names[] = {"unreadableFile",
                                        "failedJSONGeneration",
                                        "uploadError",
                                        "deleteError",
                                        "downloadError",
                                        "listFolderError",
                                        "listFolderContinueError",
                                        "listFolderLongpollError",
                                        "filesystemError",
                                        "cancelled",
                                        "missingAuthentication",
                                        "missingResult",
                                        "missingDropboxMonitor",
                                        "batchUploadError"};
    QString text = QString::fromLatin1(names[static_cast<int>(m_case)]);
    if (!m_detail.isEmpty())
        text += QStringLiteral(": ") + m_detail;
    return text;
}

bool DropboxServiceOperationError::is(const orvex::ErrorPointer &error, Case errorCase) {
    // The cast gives null both for a null pointer and for an error of another type, so either
    // answers false.
    const auto *operationError = dynamic_cast<const DropboxServiceOperationError *>(error.get());
    return operationError && operationError->errorCase() == errorCase;
}

orvex::ErrorPointer DropboxServiceOperationError::fromCurrentException() {
    try {
        // Rethrows the exception being handled to sort it by type; with none in flight this ends
        // in std::terminate.
        throw;
    } catch (const DropboxServiceOperationError &error) {
        return std::make_shared<DropboxServiceOperationError>(error);
    } catch (...) {
        return CloudService::errorFromCurrentException();
    }
}

} // namespace ondrix
