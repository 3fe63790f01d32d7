/*
 * Holds what the operations of the revision manager share: their store and service, the text that
 * names them in logs, and the callback through which a service's answer ends them.
 */
#include "LibraryManager/Components/RevisionManager/RevisionManagerOperation.h"

#include "LibraryManager/LibraryService.h"
#include "OrvexFoundation/Core/FatalError.h"

namespace ondrix {

RevisionManagerOperation::RevisionManagerOperation(QString storeIdentifier, std::shared_ptr<LibraryService> service)
    : m_storeIdentifier(std::move(storeIdentifier)), m_service(std::move(service)) {
    if (!m_service)
        orvex::fatalError(QStringLiteral("A revision manager operation needs a service"));
}

RevisionManagerOperation::~RevisionManagerOperation() = default;

QString RevisionManagerOperation::description() const {
    return className() + QStringLiteral(" { Service = ") + ondrix::name(m_service->libraryServiceType()) +
           QStringLiteral(", Store = ") + m_storeIdentifier + QStringLiteral(" }");
}

orvex::AsynchronousOperation::EndCallback RevisionManagerOperation::serviceCompletionHandler() {
    // lock() gives null unless a shared_ptr already owns the operation, and then nothing is kept
    // alive; so this must not be called from a constructor.
    std::shared_ptr<platform::Operation> keepAlive = weak_from_this().lock();
    return [this, keepAlive = std::move(keepAlive)](orvex::ErrorPointer error) { end(std::move(error)); };
}

} // namespace ondrix
