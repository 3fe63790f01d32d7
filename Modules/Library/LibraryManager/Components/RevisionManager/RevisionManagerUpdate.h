#pragma once
#include "OndrixLibraryExport.h"
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <memory>
#include "LibraryManager/Components/BucketManager/RevisionManagerUpdateContext.h"
#include "LibraryManager/LibraryServiceType.h"
#include "LibraryManager/SourceTypes.h"
#include "OrvexFoundation/Time/Timestamp.h"

namespace ondrix {

class Device;
class LibraryService;

/// One request to bring some services up to date with the changes of one
/// store: which devices wrote the changes, where they came from, which
/// services must process them, and in which context. Updates of the same
/// store combine while they wait, and each service asks its update from
/// which point of the store's history it must replay. A plain value with no
/// equality: waiting updates are found by store or by `throttlingKey()`.
class ONDRIX_LIBRARY_EXPORT RevisionManagerUpdate {
public:
    using Context = RevisionManagerUpdateContext;

    /// An update of one device's changes for the listed services (only their
    /// kinds are kept, each once; null entries are passed over).
    RevisionManagerUpdate(const QString &of, const Device &madeBy, SourceTypes source,
                          const QList<std::shared_ptr<LibraryService>> &services, Context context);

    [[nodiscard]] const QString &storeIdentifier() const { return m_storeIdentifier; }
    [[nodiscard]] const QSet<QString> &devices() const { return m_devices; }
    void setDevices(const QSet<QString> &devices) { m_devices = devices; }
    [[nodiscard]] SourceTypes sourceTypes() const { return m_sourceTypes; }
    void setSourceTypes(SourceTypes sourceTypes) { m_sourceTypes = sourceTypes; }
    [[nodiscard]] const QSet<LibraryServiceType> &services() const { return m_services; }
    void setServices(const QSet<LibraryServiceType> &services) { m_services = services; }
    [[nodiscard]] Context context() const { return m_context; }
    void setContext(Context context) { m_context = context; }

    /// Where the service must start reading the store's changes so that it
    /// misses none of this update's devices, given the timestamps up to which
    /// it processed each device's changes of this store: the earliest of
    /// those over the update's devices; the distant past when one of them is
    /// unknown or the update is not addressed to the service; the distant
    /// future when the update names no device.
    [[nodiscard]] orvex::Timestamp replayTimestamp(const LibraryService &service,
                                                   const QHash<QString, orvex::Timestamp> &from) const;

    /// The store identifier, "-", and the names of the services in ascending
    /// raw-value order joined by "-" ("S1-uiDatabase-fullTextSearchService");
    /// with no services it ends in "-". It names the update among the
    /// throttled ones and names its throttling timer.
    [[nodiscard]] QString throttlingKey() const;

    /// Takes in another update of the same store: devices and services are
    /// united, source types and contexts united bit by bit, so nothing either
    /// update asked for is lost. Combining updates of different stores is a
    /// programming error that stops the process.
    void combine(const RevisionManagerUpdate &other);
    [[nodiscard]] RevisionManagerUpdate combined(const RevisionManagerUpdate &other) const;

    /// "RevisionManagerUpdate { Store = S1, Devices = [A, B], Sources = 3,
    /// Services = [uiDatabase, fullTextSearchService], Context = 1 }", for
    /// logs; devices sorted, services in raw-value order.
    [[nodiscard]] QString description() const;

private:
    QString m_storeIdentifier;
    QSet<QString> m_devices;
    SourceTypes m_sourceTypes;
    QSet<LibraryServiceType> m_services;
    Context m_context;
};

} // namespace ondrix
