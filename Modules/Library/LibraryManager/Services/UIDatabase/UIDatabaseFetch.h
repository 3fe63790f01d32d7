#pragma once
#include "OndrixLibraryExport.h"
#include <QHash>
#include <QList>
#include <QString>
#include "OrvexFoundation/ObjectStore/SortDescriptor.h"
#include <QStringList>
#include <QVariantMap>
#include <memory>
#include <optional>
#include "Models/DocumentParts.h"

namespace orvex {
class ManagedObject;
class ManagedObjectContext;
class Predicate;

} // namespace orvex

namespace ondrix {

// The read layer of the UI database: fetches of one entity by predicate and
// grouped by a key, always one "%K IN %@" query per list, never one per
// identifier. Every operation runs on the context's queue and throws the
// context's errors.
namespace UIDatabaseFetching {

[[nodiscard]] ONDRIX_LIBRARY_EXPORT QList<QVariantMap> fetchProperties(orvex::ManagedObjectContext &context, const QString &entityName,
                                                 const orvex::Predicate *matching,
                                                 const QList<orvex::SortDescriptor> &sortedBy, qsizetype limitedTo);
/// Key value → the string values of `property`, in row order; rows without
/// a string key or property are skipped with a warning.
[[nodiscard]] ONDRIX_LIBRARY_EXPORT QHash<QString, QStringList> fetchStringPropertyByKey(orvex::ManagedObjectContext &context,
                                                                   const QString &entityName, const QString &forKey,
                                                                   const QStringList &values, const QString &property);
/// Key value → property dictionaries, in row order.
[[nodiscard]] ONDRIX_LIBRARY_EXPORT QHash<QString, QList<QVariantMap>> fetchPropertyDictionariesByKey(orvex::ManagedObjectContext &context,
                                                                                const QString &entityName,
                                                                                const QString &forKey,
                                                                                const QStringList &values);
[[nodiscard]] ONDRIX_LIBRARY_EXPORT QHash<QString, QString> fetchStoreIdentifiersByIdentifier(orvex::ManagedObjectContext &context,
                                                                        const QString &entityName,
                                                                        const QStringList &identifiers);
/// Empty when the entity has no parent attribute.
[[nodiscard]] ONDRIX_LIBRARY_EXPORT QHash<QString, QString> fetchParentIdentifiersByIdentifier(orvex::ManagedObjectContext &context,
                                                                         const QString &entityName,
                                                                         const QStringList &identifiers);
/// Parent identifier → the objects (or dictionaries) whose parent attribute
/// holds it; empty when the entity has no parent attribute.
[[nodiscard]] ONDRIX_LIBRARY_EXPORT QHash<QString, QList<std::shared_ptr<orvex::ManagedObject>>>
ONDRIX_LIBRARY_EXPORT fetchObjectsByParentKey(orvex::ManagedObjectContext &context, const QString &entityName, const QStringList &values);
[[nodiscard]] ONDRIX_LIBRARY_EXPORT QHash<QString, QList<QVariantMap>>
ONDRIX_LIBRARY_EXPORT fetchPropertyDictionariesByParentKey(orvex::ManagedObjectContext &context, const QString &entityName,
                                     const QStringList &values);
[[nodiscard]] ONDRIX_LIBRARY_EXPORT QHash<QString, QList<std::shared_ptr<orvex::ManagedObject>>>
ONDRIX_LIBRARY_EXPORT fetchObjectsByKey(orvex::ManagedObjectContext &context, const QString &entityName, const QString &forKey,
                  const QStringList &values);

} // namespace UIDatabaseFetching

/// The parts found for a list of identifiers: key (the identifier matched)
/// → part kind → items, in the order fetched. `Item` is a managed object
/// (UIDatabaseObjectFetch) or a property dictionary (UIDatabasePropertyFetch).
template <typename Item>
class ONDRIX_LIBRARY_EXPORT UIDatabaseDocumentFetch {
public:
    using ResultType = QHash<DocumentParts, QList<Item>>;

    UIDatabaseDocumentFetch(std::shared_ptr<orvex::ManagedObjectContext> context, bool returnAsFaults)
        : m_context(std::move(context)), m_returnAsFaults(returnAsFaults) {}

    [[nodiscard]] const std::shared_ptr<orvex::ManagedObjectContext> &context() const { return m_context; }
    [[nodiscard]] bool returnAsFaults() const { return m_returnAsFaults; }
    [[nodiscard]] const QHash<QString, ResultType> &result() const { return m_result; }
    QHash<QString, ResultType> &result() { return m_result; }
    /// Keys in the order they were first added (for stable output).
    [[nodiscard]] const QStringList &keys() const { return m_keys; }

    void fetchObjects(const QStringList &withIdentifiers, DocumentParts including) {
        fetchMatching(QStringLiteral("identifier"), withIdentifiers, including);
    }
    void fetchObjectsWithStoreIdentifiers(const QStringList &storeIdentifiers, DocumentParts including) {
        fetchMatching(QStringLiteral("storeIdentifier"), storeIdentifiers, including);
    }
    void fetchObjectsWithSectionIdentifiers(const QStringList &sectionIdentifiers, DocumentParts including) {
        fetchMatching(QStringLiteral("sectionIdentifier"), sectionIdentifiers, including);
    }
    /// Kinds whose entity has no parent attribute add nothing.
    void fetchObjectsWithParentIdentifiers(const QStringList &parentIdentifiers, DocumentParts including) {
        fetchMatching(QString(), parentIdentifiers, including);
    }

    /// The items of `kind` under `withIdentifier`; without a key: those of
    /// the only key, or all keys' lists joined.
    [[nodiscard]] std::optional<QList<Item>> objects(DocumentParts of, const std::optional<QString> &withIdentifier = {}) const;

    void append(const QString &key, DocumentParts part, const QList<Item> &items) {
        if (!m_result.contains(key))
            m_keys.append(key);
        m_result[key][part].append(items);
    }

private:
    /// An empty attribute name means the parent attribute of each kind.
    void fetchMatching(const QString &attribute, const QStringList &values, DocumentParts including);

    std::shared_ptr<orvex::ManagedObjectContext> m_context;
    bool m_returnAsFaults;
    QHash<QString, ResultType> m_result;
    QStringList m_keys;
};

using UIDatabaseObjectFetch = UIDatabaseDocumentFetch<std::shared_ptr<orvex::ManagedObject>>;
using UIDatabasePropertyFetch = UIDatabaseDocumentFetch<QVariantMap>;

extern template class ONDRIX_LIBRARY_EXPORT UIDatabaseDocumentFetch<std::shared_ptr<orvex::ManagedObject>>;
extern template class ONDRIX_LIBRARY_EXPORT UIDatabaseDocumentFetch<QVariantMap>;

/// Gathers, for identifiers of the `receiving` kind (one member of
/// DocumentParts), the related parts of the kinds in `including`: the
/// project above, notes, paragraphs and their tags, people and attachments.
/// An empty identifier list returns at once without touching the context.
template <typename Fetch>
[[nodiscard]] ONDRIX_LIBRARY_EXPORT Fetch fetchParts(DocumentParts receiving, const std::shared_ptr<orvex::ManagedObjectContext> &in,
                               const QStringList &withIdentifiers, DocumentParts including, bool returnAsFaults);

extern template ONDRIX_LIBRARY_EXPORT UIDatabaseObjectFetch fetchParts<UIDatabaseObjectFetch>(DocumentParts,
                                                                        const std::shared_ptr<orvex::ManagedObjectContext> &,
                                                                        const QStringList &, DocumentParts, bool);
extern template ONDRIX_LIBRARY_EXPORT UIDatabasePropertyFetch fetchParts<UIDatabasePropertyFetch>(
    DocumentParts, const std::shared_ptr<orvex::ManagedObjectContext> &, const QStringList &, DocumentParts, bool);

} // namespace ondrix
