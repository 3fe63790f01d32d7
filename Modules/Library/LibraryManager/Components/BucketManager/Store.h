#pragma once
#include "OndrixLibraryExport.h"
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <typeinfo>
#include "LibraryManager/Components/BucketManager/StorageType.h"
#include "LibraryManager/Components/BucketManager/StoreNaming.h"
#include "LibraryManager/Components/BucketManager/StoreType.h"
#include "LibraryManager/Models/SettingsParts/Device.h"
#include "Editing/Insertion/BlobSink.h"
#include "Models/DocumentPart.h"
#include "OrvexFoundation/KeyValueStore/ChangeLogStore.h"
#include "OrvexFoundation/PropertyDictionary/PropertyDictionaryTransformable.h"

namespace orvex {
class Timestamp;
}

namespace ondrix {

class Attachment;
class Category;
class CategoryRelationship;
class Document;
class Paragraph;
class Person;
class Section;
class Tag;

/// One key-value store of the library: every project has a store of its
/// own, whose identifier is the project's, and four standard stores hold
/// everything else (see StoreNaming).
///
/// A store holds no rows: every property of every record lives under its own
/// record key, "<model type>:<record identifier>:<property>", whose value is
/// the latest change of that key over all devices. Reading rebuilds a
/// record's property dictionary from those changes; saving writes a record's
/// properties (only those that changed, given the version the caller last
/// read) with one change per key; deleting writes "markedDeleted" as true,
/// since nothing is ever removed. Children are records of their own: saving
/// a note writes none of its paragraphs.
///
/// Every write reaches the caller as a thrown error when it fails, so that
/// nobody reports a note as saved that is not on disk.
///
/// Members may be called from several threads: the change-log store and the
/// blob lookup cache are safe for that. A torn-down store stays usable; its
/// next load, read or write opens it again.
class ONDRIX_LIBRARY_EXPORT Store : public orvex::ChangeLogStore, public BlobSink {
public:
    /// Decides whether a filtered fetch keeps a record, given the record's
    /// property dictionary. An empty function keeps every record.
    using RecordFilter = std::function<bool(const QVariantMap &)>;

    /// A store in memory whose identifier is a new random UUID, of type
    /// `document`, with no device.
    Store();
    /// A store in memory with the given identifier and type, with no device.
    Store(const QString &identifier, StoreType type);
    /// The store in the entry at `root` ("<identifier>.<extension>", the
    /// entry itself, not the folder holding it), recording its changes under
    /// the device's identifier ("" without a device). Throws StoreError
    /// (invalidStoreLocation) when `root` is no local file URL, its extension
    /// names no store type or its name is no safe store identifier.
    Store(const QUrl &root, const std::optional<Device> &device);
    ~Store() override;

    [[nodiscard]] const QString &identifier() const { return m_identifier; }
    [[nodiscard]] StoreType type() const { return m_type; }
    /// The device the store was opened for.
    [[nodiscard]] std::optional<Device> device() const;
    void setDevice(const std::optional<Device> &device);
    /// The location of the store's entry; none for a store in memory.
    [[nodiscard]] std::optional<QUrl> root() const { return location(); }
    [[nodiscard]] StorageType storageType() const;

    /// For every key changed after `since` by any device, the value of its
    /// latest change, or the null object when that change removed the value.
    [[nodiscard]] virtual QVariantMap changes(orvex::Timestamp since);

    // Blob paths under a prefix are answered from a cache per prefix whose
    // entries age out after 600 seconds; every blob write or delete through
    // this store empties the cache first, so a lookup never misses a blob
    // written through the same store object.
    [[nodiscard]] QStringList absolutePathsForBlobsWithPrefix(const QString &prefix) override;
    void writeBlobFromPath(const QString &sourcePath, const QString &toPath) override;
    void deleteBlobAtPath(const QString &relativePath) override;

    // -- Records -----------------------------------------------------------

    /// Of the latest changes of the keys under the prefix, the one with the
    /// greatest timestamp (the first of equal ones); none when there is none.
    [[nodiscard]] std::optional<orvex::ChangeRecord> latestChange(const QString &forPrefix);
    /// The latest change of every key under the prefix.
    [[nodiscard]] QList<orvex::ChangeRecord> allChanges(const QString &forPrefix);

    /// The project of a project store; none when the store holds no "Document" keys.
    [[nodiscard]] std::optional<Document> fetchDocument();
    /// One record of a document-part type; none when the store holds no key
    /// of it. Records marked deleted are returned like any other.
    template <DocumentPart T>
    [[nodiscard]] std::optional<T> fetchObject(const QString &withIdentifier);
    [[nodiscard]] std::optional<Section> fetchSection(const QString &withIdentifier);
    [[nodiscard]] std::optional<Tag> fetchTag(const QString &withIdentifier);
    [[nodiscard]] std::optional<Person> fetchPerson(const QString &withIdentifier);
    [[nodiscard]] std::optional<Attachment> fetchAttachment(const QString &withIdentifier);

    /// Every record of a type that the filter keeps, by identifier.
    template <DocumentPart T>
    [[nodiscard]] QHash<QString, T> fetchObjects(const RecordFilter &filteredBy = {});
    [[nodiscard]] QHash<QString, Category> fetchCategories(const RecordFilter &filteredBy);
    [[nodiscard]] QHash<QString, CategoryRelationship> fetchCategoryRelationships(const RecordFilter &filteredBy);
    [[nodiscard]] QHash<QString, Section> fetchSections(const RecordFilter &filteredBy);
    [[nodiscard]] QHash<QString, Paragraph> fetchParagraphs(const RecordFilter &filteredBy);
    [[nodiscard]] QHash<QString, Tag> fetchTags(const RecordFilter &filteredBy);
    [[nodiscard]] QHash<QString, Person> fetchPeople(const RecordFilter &filteredBy);
    [[nodiscard]] QHash<QString, Attachment> fetchAttachments(const RecordFilter &filteredBy);

    /// The notes that are not marked deleted, in note order.
    [[nodiscard]] QList<Section> fetchSections();
    /// The paragraphs of a note that are not marked deleted, in paragraph
    /// order: those whose "sectionIdentifier" is a text equal to the note's
    /// identifier.
    [[nodiscard]] QList<Paragraph> fetchParagraphs(const Section &forSection);

    /// Loads the store and writes the part's properties (a project, note or
    /// paragraph without its children): all of them without an ancestor;
    /// with one (the version the caller last read or wrote), only those that
    /// differ from it, and nothing at all when none does. With
    /// `closeAfterSaving` the store is torn down afterwards, whatever
    /// happened.
    ///
    /// Throws StoreError (invalidRecordIdentifier), writing nothing, when the
    /// part's identifier contains ":", and the change-log store's error when
    /// loading or writing fails.
    template <DocumentPart T>
    void save(const T &part, const std::type_identity_t<std::optional<T>> &withAncestor = std::nullopt,
              bool closeAfterSaving = false);
    /// Writes every entry of the dictionary as a property of the part, with
    /// one change per entry in one write; values that represent nil are
    /// written as the null object. An empty dictionary writes nothing. Throws
    /// as `save` does, also for a property name that contains ":".
    template <DocumentPart T>
    void save(const QVariantMap &dictionary, const T &from);

    /// Marks the records of a type deleted: writes "markedDeleted" as true
    /// for each, in one write. An empty list does nothing at all, not even
    /// the tear-down. Throws as `save` does.
    template <typename T>
    void deleteObjects(const QStringList &withIdentifiers, bool closeAfterDeleting = false);
    /// The same for the records of the model type named `ofTypeNamed`.
    void deleteObjects(const QStringList &withIdentifiers, const QString &ofTypeNamed, bool closeAfterDeleting);

    // -- Blobs -------------------------------------------------------------

    /// Stores the file at `from` as the blob `blobFilename`. Throws
    /// BlobError (attemptToImportNonFileBlob) when nothing exists there or
    /// it is a folder, and the change-log store's error when the write fails
    /// (a blob file name that would leave the blob folder among them).
    void importBlob(const QUrl &from, const QString &blobFilename) override;
    /// Called with the blob file name before each import through this
    /// object, on the importing thread; when it throws, nothing is imported
    /// and the error reaches the importer. None by default.
    using BlobImportObserver = std::function<void(const QString &blobFilename)>;
    void setBlobImportObserver(BlobImportObserver observer);
    /// The blob stored for a blob identifier, with or without an extension:
    /// the first blob named exactly the identifier or the identifier
    /// followed by "." and anything. None when there is none.
    [[nodiscard]] virtual std::optional<QUrl> blobURL(const QString &forBlobIdentifier);
    /// Copies into this store the blobs of every attachment in the note's
    /// paragraphs, found in `source` by their blob identifiers, each under
    /// the name it has there. Attachments without a blob in the source are
    /// skipped; a failed copy is logged and the others still go on. Nothing
    /// happens when both stores have the same identifier.
    virtual void copyBlobs(const Section &forSection, Store &source);

    /// One store is less than another when its identifier is.
    friend bool operator<(const Store &a, const Store &b) { return a.identifier() < b.identifier(); }

private:
    struct Private;

    Store(const StoreNaming::Entry &entry, const QUrl &root, const std::optional<Device> &device);

    [[nodiscard]] QVariantMap recordDictionary(const QString &typeName, const QString &identifier);
    [[nodiscard]] QHash<QString, QVariantMap> recordDictionaries(const QString &typeName,
                                                                 const RecordFilter &filteredBy);
    void saveRecord(const QString &typeName, const QString &identifier, const QVariantMap &dictionary,
                    const std::optional<QVariantMap> &ancestorDictionary, bool closeAfterSaving);
    void writeRecord(const QString &typeName, const QString &identifier, const QVariantMap &dictionary);
    void noteBlobImport(const QString &blobFilename);
    /// Blob paths for a blob identifier: those under it as prefix that name
    /// exactly it or it with an extension.
    [[nodiscard]] QStringList blobPaths(const QString &forBlobIdentifier);

    template <typename T>
    [[nodiscard]] static QHash<QString, T> records(const QHash<QString, QVariantMap> &dictionaries) {
        QHash<QString, T> result;
        result.reserve(dictionaries.size());
        for (auto entry = dictionaries.cbegin(); entry != dictionaries.cend(); ++entry)
            result.insert(entry.key(), orvex::detail::recordWithPropertyDictionary<T>(entry.value()));
        return result;
    }

    /// What a save writes of a part: a project, note or paragraph without
    /// its children, any other part whole.
    template <typename T>
    [[nodiscard]] static QVariantMap dictionaryForSaving(const T &part) {
        if constexpr (requires { part.propertyDictionaryExcludingChildren(); })
            return part.propertyDictionaryExcludingChildren();
        else
            return part.propertyDictionary();
    }

    QString m_identifier;
    StoreType m_type = StoreType::document;
    std::unique_ptr<Private> d;
};

template <DocumentPart T>
std::optional<T> Store::fetchObject(const QString &withIdentifier) {
    const QVariantMap dictionary = recordDictionary(orvex::unqualifiedTypeName(typeid(T)), withIdentifier);
    if (dictionary.isEmpty())
        return std::nullopt;
    return orvex::detail::recordWithPropertyDictionary<T>(dictionary);
}

template <DocumentPart T>
QHash<QString, T> Store::fetchObjects(const RecordFilter &filteredBy) {
    return records<T>(recordDictionaries(orvex::unqualifiedTypeName(typeid(T)), filteredBy));
}

template <DocumentPart T>
void Store::save(const T &part, const std::type_identity_t<std::optional<T>> &withAncestor, bool closeAfterSaving) {
    saveRecord(orvex::unqualifiedTypeName(typeid(T)), part.identifier(), dictionaryForSaving(part),
               withAncestor ? std::optional<QVariantMap>(dictionaryForSaving(*withAncestor)) : std::nullopt,
               closeAfterSaving);
}

template <DocumentPart T>
void Store::save(const QVariantMap &dictionary, const T &from) {
    writeRecord(orvex::unqualifiedTypeName(typeid(T)), from.identifier(), dictionary);
}

template <typename T>
void Store::deleteObjects(const QStringList &withIdentifiers, bool closeAfterDeleting) {
    deleteObjects(withIdentifiers, orvex::unqualifiedTypeName(typeid(T)), closeAfterDeleting);
}

} // namespace ondrix
