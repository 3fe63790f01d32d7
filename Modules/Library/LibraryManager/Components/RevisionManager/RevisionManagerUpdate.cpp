/*
 * Gathers pending update requests of one store into a single value and works out where a service
 * must start replaying that store's changes. A request starts with one device and grows through
 * combine(), which only adds devices, services and flag bits. replayTimestamp() then weighs the
 * gathered devices against what a service has already processed. Text built from the sets is
 * sorted first, so equal requests give equal keys and log lines.
 */
#include "LibraryManager/Components/RevisionManager/RevisionManagerUpdate.h"

#include <QStringList>
#include <algorithm>
#include "LibraryManager/LibraryService.h"
#include "LibraryManager/Models/SettingsParts/Device.h"
#include "OrvexFoundation/Core/FatalError.h"

namespace ondrix {

namespace {

// A QSet has no dependable iteration order, so two equal sets may list their members differently.
// Sorting by raw value makes throttlingKey() and description() depend on the contents alone.
QList<LibraryServiceType> sortedServices(const QSet<LibraryServiceType> &services) {
    QList<LibraryServiceType> sorted(services.cbegin(), services.cend());
    std::sort(sorted.begin(), sorted.end(),
              [](LibraryServiceType a, LibraryServiceType b) { return rawValue(a) < rawValue(b); });
    return sorted;
}

QStringList serviceNames(const QSet<LibraryServiceType> &services) {
    QStringList names;
    for (const LibraryServiceType type : sortedServices(services))
        names.append(name(type));
    return names;
}

} // namespace

RevisionManagerUpdate::RevisionManagerUpdate(const QString &of, const Device &madeBy, SourceTypes source,
                                             const QList<std::shared_ptr<LibraryService>> &services, Context context)
    : m_storeIdentifier(of), m_devices{madeBy.identifier()}, m_sourceTypes(source), m_context(context) {
    for (const std::shared_ptr<LibraryService> &service : services) {
        if (service)
            m_services.insert(service->libraryServiceType());
    }
}

orvex::Timestamp RevisionManagerUpdate::replayTimestamp(const LibraryService &service,
                                                        const QHash<QString, orvex::Timestamp> &from) const {
    // A service this update does not name gets the whole history rather than a partial one.
    if (!m_services.contains(service.libraryServiceType()))
        return orvex::Timestamp::distantPast();
    // The distant future is the neutral start for a minimum. With A processed up to 50 and B up to
    // 30, the result goes from the distant future to 50 and then 30, so B's changes after 30 are
    // not missed, though some of A's are read again.
    orvex::Timestamp earliest = orvex::Timestamp::distantFuture();
    for (const QString &device : m_devices) {
        const auto processed = from.constFind(device);
        // One unknown device settles the answer, because nothing of its changes has been recorded
        // as processed.
        if (processed == from.cend())
            return orvex::Timestamp::distantPast();
        earliest = std::min(earliest, *processed);
    }
    return earliest;
}

QString RevisionManagerUpdate::throttlingKey() const {
    // Devices, sources and context stay out of the key, so updates that differ only in those share
    // it.
    return m_storeIdentifier + QLatin1Char('-') + serviceNames(m_services).join(QLatin1Char('-'));
}

void RevisionManagerUpdate::combine(const RevisionManagerUpdate &other) {
    if (other.m_storeIdentifier != m_storeIdentifier)
        orvex::fatalError(QStringLiteral("Cannot combine the update of store ") + m_storeIdentifier +
                          QStringLiteral(" with an update of store ") + other.m_storeIdentifier);
    // Each union can only grow, so the order of combining does not affect the result: devices {A}
    // and {A, B} give {A, B}.
    m_devices.unite(other.m_devices);
    m_services.unite(other.m_services);
    m_sourceTypes = m_sourceTypes.united(other.m_sourceTypes);
    m_context = m_context.united(other.m_context);
}

RevisionManagerUpdate RevisionManagerUpdate::combined(const RevisionManagerUpdate &other) const {
    RevisionManagerUpdate result = *this;
    result.combine(other);
    return result;
}

QString RevisionManagerUpdate::description() const {
    QStringList devices(m_devices.cbegin(), m_devices.cend());
    devices.sort();
    return QStringLiteral("RevisionManagerUpdate { Store = ") + m_storeIdentifier + QStringLiteral(", Devices = [") +
           devices.join(QStringLiteral(", ")) + QStringLiteral("], Sources = ") +
           QString::number(m_sourceTypes.rawValue()) + QStringLiteral(", Services = [") +
           serviceNames(m_services).join(QStringLiteral(", ")) + QStringLiteral("], Context = ") +
           QString::number(m_context.rawValue()) + QStringLiteral(" }");
}

} // namespace ondrix
