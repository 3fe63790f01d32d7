#pragma once
#include "OndrixLibraryExport.h"
#include <QString>
#include <memory>
#include "OrvexFoundation/Concurrency/AsynchronousOperation.h"

namespace ondrix {

class LibraryService;

/// One unit of the revision manager's work for one store and one service,
/// run on its operation queue. It ends when the service calls back, with the
/// service's error unchanged, and leaves to the revision manager what to
/// record. There is no operation without a store and a service.
class ONDRIX_LIBRARY_EXPORT RevisionManagerOperation : public orvex::AsynchronousOperation {
public:
    ~RevisionManagerOperation() override;

    [[nodiscard]] const QString &storeIdentifier() const { return m_storeIdentifier; }
    [[nodiscard]] const std::shared_ptr<LibraryService> &service() const { return m_service; }

    /// "<class name> { Service = <service type case>, Store = <identifier> }",
    /// as the revision manager's log lines show it.
    [[nodiscard]] QString description() const;

    void begin() override = 0;

protected:
    /// A null service is a programming error that stops the process.
    RevisionManagerOperation(QString storeIdentifier, std::shared_ptr<LibraryService> service);
    /// The class name the description starts with.
    [[nodiscard]] virtual QString className() const = 0;
    /// The handler given to the service: it ends this operation with the
    /// error it receives, and keeps the operation alive until then, since a
    /// service may answer on any thread after everyone else let go of it.
    [[nodiscard]] EndCallback serviceCompletionHandler();

private:
    QString m_storeIdentifier;
    std::shared_ptr<LibraryService> m_service;
};

} // namespace ondrix
