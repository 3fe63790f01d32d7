// Typed record access of Store: rebuilding records from the latest change of
// each of their keys, and writing them one key per property.
#include "LibraryManager/Components/BucketManager/Store.h"

#include <algorithm>
#include "LibraryManager/Components/BucketManager/PropertyChangeIdentifier.h"
#include "LibraryManager/Components/BucketManager/StoreError.h"
#include "LibraryManager/Models/SettingsParts/Category.h"
#include "LibraryManager/Models/SettingsParts/CategoryRelationship.h"
#include "Models/Attachment.h"
#include "Models/Document.h"
#include "Models/Paragraph.h"
#include "Models/Person.h"
#include "Models/Section.h"
#include "Models/Tag.h"
#include "OrvexFoundation/Logging/Logger.h"
#include "OrvexFoundation/PropertyDictionary/DictionaryComparison.h"
#include "OrvexFoundation/PropertyDictionary/PropertyValue.h"
#include "Platform/Values/Value.h"

namespace ondrix {

namespace {

const QString markedDeletedKey = QStringLiteral("markedDeleted");
const QString sectionIdentifierKey = QStringLiteral("sectionIdentifier");
constexpr QChar keySeparator = QLatin1Char(':');

QVariant storedValue(const orvex::ChangeRecord &record) {
    return record.hasPropertyList() ? record.propertyList() : platform::nullValue();
}

/// Deleted only when "markedDeleted" holds the Boolean true; anything else,
/// absent or of another kind, counts as present.
bool isMarkedDeleted(const QVariantMap &dictionary) {
    const QVariant value = dictionary.value(markedDeletedKey);
    return platform::isBoolean(value) && value.toBool();
}

/// Refuses a record key part that would split the key into more than three
/// parts: the record would be written but could never be read back or
/// reported to the services. Logged as well, since the caller may only see
/// that the save failed.
void checkKeyPart(const QString &part, const QString &typeName, const QString &identifier) {
    if (!part.contains(keySeparator))
        return;
    orvex::Log().error([&] {
        return QStringLiteral("Refusing to store ") + typeName + QStringLiteral(" ") + identifier +
               QStringLiteral(": \"") + part + QStringLiteral("\" contains \":\", which record keys cannot hold");
    });
    throw StoreError(StoreError::Case::invalidRecordIdentifier, part);
}

/// Tears the store down when asked to, also when the work failed; a failed
/// tear-down after a failed save is logged so the save's error reaches the
/// caller.
template <typename Work>
void runThenTearDown(orvex::ChangeLogStore &store, bool tearDown, Work &&work) {
    try {
        work();
    } catch (...) {
        if (tearDown) {
            try {
                store.tearDownNow();
            } catch (const std::exception &error) {
                orvex::Log().error(QStringLiteral("Failed to tear down a store after a failed write: ") +
                                   QString::fromUtf8(error.what()));
            }
        }
        throw;
    }
    if (tearDown)
        store.tearDownNow();
}

} // namespace

std::optional<orvex::ChangeRecord> Store::latestChange(const QString &forPrefix) {
    std::optional<orvex::ChangeRecord> latest;
    qint64 latestTimestamp = 0;
    for (const orvex::ChangeRecord &record : allChanges(forPrefix)) {
        if (record.timestamp() > latestTimestamp) {
            latestTimestamp = record.timestamp();
            latest = record;
        }
    }
    return latest;
}

QList<orvex::ChangeRecord> Store::allChanges(const QString &forPrefix) {
    return fetchMostRecentChangesMatchingKeyPrefix(forPrefix, std::nullopt);
}

QVariantMap Store::recordDictionary(const QString &typeName, const QString &identifier) {
    QVariantMap dictionary;
    const QString prefix = typeName + keySeparator + identifier + keySeparator;
    for (const orvex::ChangeRecord &record : allChanges(prefix)) {
        if (const std::optional<PropertyChangeIdentifier> key = PropertyChangeIdentifier::withStoreKey(record.key()))
            dictionary.insert(key->property(), storedValue(record));
    }
    return dictionary;
}

QHash<QString, QVariantMap> Store::recordDictionaries(const QString &typeName, const RecordFilter &filteredBy) {
    // A type's read holds tens of thousands of keys (a long note alone has
    // thousands of paragraphs) but few property names, and the keys of one
    // record come one after another: the parts are read as views of the
    // key, each property name is made once and shared, and a record's
    // dictionary is looked up once for its run of keys.
    QHash<QString, QVariantMap> dictionaries;
    QHash<QStringView, QString> propertyNames;
    QVariantMap *dictionary = nullptr;
    QStringView dictionaryIdentifier;
    const QList<orvex::ChangeRecord> changes = allChanges(typeName + keySeparator);
    for (const orvex::ChangeRecord &record : changes) {
        const QString &key = record.key();
        const qsizetype first = key.indexOf(keySeparator);
        const qsizetype second = first < 0 ? -1 : key.indexOf(keySeparator, first + 1);
        if (second < 0 || key.indexOf(keySeparator, second + 1) >= 0) {
            // Not three parts: skipped, with the error every key read logs.
            (void)PropertyChangeIdentifier::withStoreKey(key);
            continue;
        }
        const QStringView identifier = QStringView(key).sliced(first + 1, second - first - 1);
        const QStringView property = QStringView(key).sliced(second + 1);
        // The pointer stays valid until the next new entry, which only this
        // lookup makes.
        if (!dictionary || identifier != dictionaryIdentifier) {
            dictionary = &dictionaries[identifier.toString()];
            dictionaryIdentifier = identifier;
        }
        auto name = propertyNames.constFind(property);
        if (name == propertyNames.cend())
            name = propertyNames.insert(property, property.toString());
        dictionary->insert(name.value(), storedValue(record));
    }
    if (filteredBy)
        dictionaries.removeIf([&](const QHash<QString, QVariantMap>::iterator entry) { return !filteredBy(entry.value()); });
    return dictionaries;
}

std::optional<Document> Store::fetchDocument() {
    // A project store holds one project; its keys are all those under "Document:".
    QVariantMap dictionary;
    for (const orvex::ChangeRecord &record : allChanges(QStringLiteral("Document:"))) {
        if (const std::optional<PropertyChangeIdentifier> key = PropertyChangeIdentifier::withStoreKey(record.key()))
            dictionary.insert(key->property(), storedValue(record));
    }
    if (dictionary.isEmpty())
        return std::nullopt;
    return Document::withPropertyDictionary(dictionary);
}

std::optional<Section> Store::fetchSection(const QString &withIdentifier) {
    return fetchObject<Section>(withIdentifier);
}

std::optional<Tag> Store::fetchTag(const QString &withIdentifier) {
    return fetchObject<Tag>(withIdentifier);
}

std::optional<Person> Store::fetchPerson(const QString &withIdentifier) {
    return fetchObject<Person>(withIdentifier);
}

std::optional<Attachment> Store::fetchAttachment(const QString &withIdentifier) {
    return fetchObject<Attachment>(withIdentifier);
}

QHash<QString, Category> Store::fetchCategories(const RecordFilter &filteredBy) {
    return records<Category>(recordDictionaries(QStringLiteral("Category"), filteredBy));
}

QHash<QString, CategoryRelationship> Store::fetchCategoryRelationships(const RecordFilter &filteredBy) {
    return records<CategoryRelationship>(recordDictionaries(QStringLiteral("CategoryRelationship"), filteredBy));
}

QHash<QString, Section> Store::fetchSections(const RecordFilter &filteredBy) {
    return fetchObjects<Section>(filteredBy);
}

QHash<QString, Paragraph> Store::fetchParagraphs(const RecordFilter &filteredBy) {
    return fetchObjects<Paragraph>(filteredBy);
}

QHash<QString, Tag> Store::fetchTags(const RecordFilter &filteredBy) {
    return fetchObjects<Tag>(filteredBy);
}

QHash<QString, Person> Store::fetchPeople(const RecordFilter &filteredBy) {
    return fetchObjects<Person>(filteredBy);
}

QHash<QString, Attachment> Store::fetchAttachments(const RecordFilter &filteredBy) {
    return fetchObjects<Attachment>(filteredBy);
}

QList<Section> Store::fetchSections() {
    QList<Section> sections =
        fetchSections([](const QVariantMap &dictionary) { return !isMarkedDeleted(dictionary); }).values();
    std::sort(sections.begin(), sections.end());
    return sections;
}

QList<Paragraph> Store::fetchParagraphs(const Section &forSection) {
    const QString sectionIdentifier = forSection.identifier();
    QList<Paragraph> paragraphs = fetchParagraphs([&](const QVariantMap &dictionary) {
                                      const QVariant owner = dictionary.value(sectionIdentifierKey);
                                      return owner.typeId() == QMetaType::QString && owner.toString() == sectionIdentifier &&
                                             !isMarkedDeleted(dictionary);
                                  }).values();
    std::sort(paragraphs.begin(), paragraphs.end());
    return paragraphs;
}

void Store::saveRecord(const QString &typeName, const QString &identifier, const QVariantMap &dictionary,
                       const std::optional<QVariantMap> &ancestorDictionary, bool closeAfterSaving) {
    checkKeyPart(typeName, typeName, identifier);
    checkKeyPart(identifier, typeName, identifier);
    runThenTearDown(*this, closeAfterSaving, [&] {
        loadNow();
        if (!ancestorDictionary) {
            writeRecord(typeName, identifier, dictionary);
            return;
        }
        QVariantMap changed = dictionary;
        orvex::difference(changed, *ancestorDictionary);
        if (!changed.isEmpty())
            writeRecord(typeName, identifier, changed);
    });
}

void Store::writeRecord(const QString &typeName, const QString &identifier, const QVariantMap &dictionary) {
    if (dictionary.isEmpty())
        return;
    checkKeyPart(typeName, typeName, identifier);
    checkKeyPart(identifier, typeName, identifier);
    const QString prefix = typeName + keySeparator + identifier + keySeparator;
    QVariantMap entries;
    for (auto entry = dictionary.cbegin(); entry != dictionary.cend(); ++entry) {
        checkKeyPart(entry.key(), typeName, identifier);
        entries.insert(prefix + entry.key(),
                       orvex::valueRepresentsNil(entry.value()) ? platform::nullValue() : entry.value());
    }
    setEntriesFromDictionary(entries);
    saveNow();
}

void Store::deleteObjects(const QStringList &withIdentifiers, const QString &ofTypeNamed, bool closeAfterDeleting) {
    if (withIdentifiers.isEmpty())
        return;
    checkKeyPart(ofTypeNamed, ofTypeNamed, QString());
    QVariantMap entries;
    for (const QString &identifier : withIdentifiers) {
        checkKeyPart(identifier, ofTypeNamed, identifier);
        entries.insert(ofTypeNamed + keySeparator + identifier + keySeparator + markedDeletedKey, true);
    }
    runThenTearDown(*this, closeAfterDeleting, [&] {
        loadNow();
        setEntriesFromDictionary(entries);
        saveNow();
    });
}

} // namespace ondrix
