#pragma once
#include "OndrixSyncExport.h"
#include <QString>
#include <memory>
#include "OrvexFoundation/Core/Error.h"

namespace platform {
class DropboxCallError;
}

namespace ondrix {

/// The error of every Dropbox operation: listing, long-poll, transfers and
/// deletions. Codes are the cases' positions. The client's own call error,
/// when there is one, is the underlying error.
class ONDRIX_SYNC_EXPORT DropboxServiceOperationError : public orvex::Error {
public:
    enum class Case {
        unreadableFile,            // a downloaded or local file could not be read
        failedJSONGeneration,      // a payload could not be written as JSON
        uploadError,
        deleteError,
        downloadError,
        listFolderError,           // the first page of a listing failed
        listFolderContinueError,   // a later page failed
        listFolderLongpollError,
        filesystemError,           // a local file operation failed
        cancelled,
        missingAuthentication,     // no linked Dropbox account
        missingResult,             // an answer with neither result nor error
        missingDropboxMonitor,
        batchUploadError,
    };

    explicit DropboxServiceOperationError(Case errorCase, QString detail = {});
    ~DropboxServiceOperationError() override;

    [[nodiscard]] static DropboxServiceOperationError unreadableFile(const QString &path);
    [[nodiscard]] static DropboxServiceOperationError failedJSONGeneration(const QString &description);
    /// One of the cases that wrap a call of the client.
    [[nodiscard]] static DropboxServiceOperationError callError(Case errorCase,
                                                                std::shared_ptr<const platform::DropboxCallError> error);
    [[nodiscard]] static DropboxServiceOperationError filesystemError(orvex::ErrorPointer error, const QString &description);

    [[nodiscard]] Case errorCase() const { return m_case; }
    /// The path, the description, or empty.
    [[nodiscard]] const QString &detail() const { return m_detail; }
    /// The client's error of the cases that wrap a call; null otherwise.
    [[nodiscard]] std::shared_ptr<const platform::DropboxCallError> callError() const;

    [[nodiscard]] QString domain() const override;
    [[nodiscard]] int code() const override { return static_cast<int>(m_case); }
    [[nodiscard]] QString description() const override;

    /// Whether `error` is one of these of that case.
    [[nodiscard]] static bool is(const orvex::ErrorPointer &error, Case errorCase);
    /// The error the exception in flight stands for, keeping these, the
    /// engine's and the utility framework's own types. Call it in a catch block.
    [[nodiscard]] static orvex::ErrorPointer fromCurrentException();

private:
    Case m_case;
    QString m_detail;
    std::shared_ptr<const platform::DropboxCallError> m_callError;
};

} // namespace ondrix
