#pragma once
#include <QList>
#include <functional>
#include <memory>
#include "LibraryManager/LibraryService.h"

namespace ondrix {

class Device;

/// The library's queryable mirror of all stores (the service of kind
/// `uiDatabase`). What the library manager and the revision pipeline rely
/// on; the database itself implements it.
///
/// It takes every origin and all four store kinds and has no minimum update
/// interval; its update run is the one that the UI services' runs of the same
/// update wait for.
class UIDatabase : public LibraryService {
public:
    static constexpr LibraryServiceType serviceType = LibraryServiceType::uiDatabase;

    ~UIDatabase() override;

    [[nodiscard]] LibraryServiceType libraryServiceType() const override { return serviceType; }

    /// Every device record the database holds, in fetch order (no predicate,
    /// no sort, no limit). Never throws.
    [[nodiscard]] virtual QList<Device> devices() const = 0;

    /// Inserts or updates the device's object in the database's main
    /// context, or deletes it when the record is marked deleted.
    virtual void upsertOrDelete(const Device &device) = 0;

    /// Runs `body` synchronously on the queue of the database's main
    /// context and rethrows what it throws.
    virtual void performAndWaitThrowingError(const std::function<void()> &body) = 0;

    /// Saves the main context when it has changes, under a save context
    /// whose source is `source` (held weakly), with no data sources exempt
    /// from cache invalidation and no flags. Call it on the context's queue
    /// (inside `performAndWaitThrowingError`).
    virtual void performSave(const std::weak_ptr<const void> &source) = 0;

protected:
    UIDatabase() = default;
};

} // namespace ondrix
