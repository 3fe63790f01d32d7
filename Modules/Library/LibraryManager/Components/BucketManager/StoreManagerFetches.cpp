// Reads across the stores of the library. The store lookups go through the
// cache queue; the records are read on the caller's thread.

#include "LibraryManager/Components/BucketManager/StoreManager.h"

#include <QElapsedTimer>
#include <algorithm>
#include "LibraryManager/Models/SettingsParts/Category.h"
#include "LibraryManager/Models/SettingsParts/CategoryRelationship.h"
#include "Models/Document.h"
#include "Models/Section.h"
#include "OrvexFoundation/Logging/Logger.h"

namespace ondrix {

// Passes false where the blob members pass true, and turns an exception into null, so that one
// store that can't be opened doesn't end a read across many.
std::shared_ptr<Store> StoreManager::storeForFetching(const QString &identifier) {
    try {
        return store(identifier, false);
    } catch (...) {
        return nullptr;
    }
}

QList<std::shared_ptr<Store>> StoreManager::documentStores() {
    QSet<QString> identifiers = storeIdentifiers();
    // Taken out before the loop below, so the standard stores aren't opened here.
    for (const QString &standard : standardStoreIdentifiers())
        identifiers.remove(standard);
    QList<std::shared_ptr<Store>> stores;
    for (const QString &identifier : std::as_const(identifiers)) {
        // Stores that can't be opened are left out, so callers get no null pointers. The order is
        // that of a hash set and must not be relied on.
        if (std::shared_ptr<Store> store = storeForFetching(identifier))
            stores.append(std::move(store));
    }
    return stores;
}

// Reads one document per store and keys the result by document identifier. Should two stores yield
// the same identifier, the one read later replaces the earlier.
QHash<QString, Document> StoreManager::fetchDocuments(const DocumentFilter &filteredBy) {
    QElapsedTimer timer;
    timer.start();
    const qsizetype count = documentStores().size();
    orvex::Log().info([&] { return QStringLiteral("Documents: ") + QString::number(count); });

    QHash<QString, Document> documents;
    for (const std::shared_ptr<Store> &store : documentStores()) {
        const std::optional<Document> document = store->fetchDocument();
        // An unset filter accepts every document.
        if (!document || (filteredBy && !filteredBy(*document)))
            continue;
        documents.insert(document->identifier(), *document);
        store->tearDownNow();
    }
    // Nanoseconds to seconds: 1500000000 is logged as 1.5.
    orvex::Log().info([&] { return QStringLiteral("TIME: ") + QString::number(double(timer.nsecsElapsed()) / 1e9); });
    return documents;
}

// An empty list can mean no templates or a templates store that couldn't be opened; the caller
// can't tell which.
QList<Section> StoreManager::fetchTemplates() {
    const std::shared_ptr<Store> store = storeForFetching(templatesStoreIdentifier());
    if (!store)
        return {};
    QList<Section> templates = store->fetchSections();   // not deleted, in note order
    store->tearDownNow();
    return templates;
}

QHash<QString, Category> StoreManager::fetchCategories(const Store::RecordFilter &filteredBy) {
    const std::shared_ptr<Store> store = storeForFetching(settingsStoreIdentifier());
    if (!store)
        return {};
    // The records are read into a local first, because the store is torn down before the return.
    QHash<QString, Category> categories = store->fetchCategories(filteredBy);
    store->tearDownNow();
    return categories;
}

// Works like fetchCategories on the same settings store, which is looked up anew for each call.
QHash<QString, CategoryRelationship> StoreManager::fetchCategoryRelationships(const Store::RecordFilter &filteredBy) {
    const std::shared_ptr<Store> store = storeForFetching(settingsStoreIdentifier());
    if (!store)
        return {};
    QHash<QString, CategoryRelationship> relationships = store->fetchCategoryRelationships(filteredBy);
    store->tearDownNow();
    return relationships;
}

} // namespace ondrix
