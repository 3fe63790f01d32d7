/*
 * Turns the record of an export's view into nested variant maps and back. ExportContext hands its
 * two lists to shared templates, which call propertyDictionary() or withPropertyDictionary() on
 * each element, and a section group nests its category in the same way. Reading merges into an
 * existing record: a value is taken over only when its type fits, otherwise the field keeps what
 * it had. The key texts in each writer and its reader must stay equal, or a value is silently
 * dropped on the way back.
 */
#include "ImportExport/ExportContext.h"

#include "OrvexFoundation/Core/RawRepresentable.h"

namespace ondrix {

namespace {

// A missing key yields an invalid QVariant, which fails the type test just as a number or a list
// would, so neither clears the field.
void readText(const QVariantMap &dictionary, const char *key, QString &field) {
    const QVariant value = dictionary.value(QString::fromLatin1(key));
    if (value.typeId() == QMetaType::QString)
        field = value.toString();
}

// Each element goes in as a QVariantMap, the one element type that readRecords accepts, and the
// order is kept.
template <typename Record>
QVariantList dictionaries(const QList<Record> &records) {
    QVariantList list;
    for (const Record &record : records)
        list.append(record.propertyDictionary());
    return list;
}

template <typename Record>
void readRecords(const QVariantMap &dictionary, const char *key, QList<Record> &field) {
    const QVariant value = dictionary.value(QString::fromLatin1(key));
    if (value.typeId() != QMetaType::QVariantList)
        return;
    // Collected aside and assigned only at the end, so a foreign element halfway leaves the field
    // untouched: two maps followed by a string change nothing. An empty list does replace the
    // field with an empty one.
    QList<Record> records;
    for (const QVariant &element : value.toList()) {
        if (element.typeId() != QMetaType::QVariantMap)
            return;   // a list with a foreign element is not read at all
        records.append(Record::withPropertyDictionary(element.toMap()));
    }
    field = records;
}

// Every record here reads a dictionary the same way: a default record with
// whatever of its values the dictionary holds in the right type.
template <typename Record>
Record recordWith(const QVariantMap &dictionary) {
    // The defaults of the record show through for whatever is not read; a sidebar item without a
    // usable itemType stays a document.
    Record record;
    record.setPropertyValues(dictionary);
    return record;
}

} // namespace

QVariantMap ExportCategory::propertyDictionary() const {
    return {{QStringLiteral("name"), name}, {QStringLiteral("identifier"), identifier}};
}

void ExportCategory::setPropertyValues(const QVariantMap &dictionary) {
    readText(dictionary, "name", name);
    readText(dictionary, "identifier", identifier);
}

ExportCategory ExportCategory::withPropertyDictionary(const QVariantMap &dictionary) { return recordWith<ExportCategory>(dictionary); }

QString rawValue(ExportSidebarItem::ItemType type) {
    // Without a default label the compiler can warn when a new enumerator has no text here.
    switch (type) {
    case ExportSidebarItem::ItemType::overview: return QStringLiteral("overview");
    case ExportSidebarItem::ItemType::searchAll: return QStringLiteral("searchAll");
    case ExportSidebarItem::ItemType::dateOverview: return QStringLiteral("dateOverview");
    case ExportSidebarItem::ItemType::smartOverview: return QStringLiteral("smartOverview");
    case ExportSidebarItem::ItemType::document: return QStringLiteral("document");
    }
    return {};
}

// The unnamed first parameter is only a tag that selects the overload, since functions cannot be
// overloaded by return type alone.
std::optional<ExportSidebarItem::ItemType> fromRawValue(std::type_identity<ExportSidebarItem::ItemType>, const QString &raw) {
    using T = ExportSidebarItem::ItemType;
    // A new enumerator has to be added here as well as in rawValue, or its text is written but not
    // among the candidates when read.
    return orvex::caseWithRawValue<T>(raw, {T::overview, T::searchAll, T::dateOverview, T::smartOverview, T::document});
}

QVariantMap ExportSidebarItem::propertyDictionary() const {
    return {{QStringLiteral("itemType"), rawValue(itemType)},
            {QStringLiteral("identifier"), identifier},
            {QStringLiteral("title"), title}};
}

void ExportSidebarItem::setPropertyValues(const QVariantMap &dictionary) {
    QString type;
    readText(dictionary, "itemType", type);
    // When no case is found, itemType keeps its value and the other two fields are still read.
    if (const std::optional<ItemType> read = fromRawValue(std::type_identity<ItemType>{}, type))
        itemType = *read;
    readText(dictionary, "identifier", identifier);
    readText(dictionary, "title", title);
}

ExportSidebarItem ExportSidebarItem::withPropertyDictionary(const QVariantMap &dictionary) { return recordWith<ExportSidebarItem>(dictionary); }

QVariantMap ExportSectionGroup::propertyDictionary() const {
    QVariantMap dictionary{{QStringLiteral("name"), name},
                           {QStringLiteral("identifier"), identifier},
                           {QStringLiteral("itemIdentifiers"), itemIdentifiers}};
    // The key is left out for a group without a category; an empty map in its place would be read
    // back as a category with empty texts.
    if (category)
        dictionary.insert(QStringLiteral("category"), category->propertyDictionary());
    return dictionary;
}

void ExportSectionGroup::setPropertyValues(const QVariantMap &dictionary) {
    readText(dictionary, "name", name);
    readText(dictionary, "identifier", identifier);
    const QVariant categoryValue = dictionary.value(QStringLiteral("category"));
    // A dictionary without a category does not reset one that the group already has.
    if (categoryValue.typeId() == QMetaType::QVariantMap)
        category = ExportCategory::withPropertyDictionary(categoryValue.toMap());
    const QVariant items = dictionary.value(QStringLiteral("itemIdentifiers"));
    // propertyDictionary stores a QStringList, but a dictionary that went through a generic form
    // such as JSON holds a QVariantList instead, so both are read.
    if (items.typeId() == QMetaType::QStringList) {
        itemIdentifiers = items.toStringList();
    } else if (items.typeId() == QMetaType::QVariantList) {
        QStringList texts;
        for (const QVariant &item : items.toList()) {
            // One element that is not a string rejects the whole list; the name, identifier and
            // category read above stay applied.
            if (item.typeId() != QMetaType::QString)
                return;
            texts.append(item.toString());
        }
        itemIdentifiers = texts;
    }
}

ExportSectionGroup ExportSectionGroup::withPropertyDictionary(const QVariantMap &dictionary) { return recordWith<ExportSectionGroup>(dictionary); }

QVariantMap ExportContext::propertyDictionary() const {
    return {{QStringLiteral("selectedSidebarItems"), dictionaries(selectedSidebarItems)},
            {QStringLiteral("sectionGroups"), dictionaries(sectionGroups)}};
}

void ExportContext::setPropertyValues(const QVariantMap &dictionary) {
    readRecords(dictionary, "selectedSidebarItems", selectedSidebarItems);
    readRecords(dictionary, "sectionGroups", sectionGroups);
}

ExportContext ExportContext::withPropertyDictionary(const QVariantMap &dictionary) { return recordWith<ExportContext>(dictionary); }

} // namespace ondrix
