/*
 * Exercises how Store keeps a record as separate properties in a change log, under keys of the
 * form Type:identifier:property, and puts the record together again on a fetch. A test saves model
 * objects or writes raw keys with setEntriesFromDictionary, then reads back through typed fetches,
 * allChanges or KeysWritten, which must be created before the write it is to observe. Deleting
 * writes one more property, markedDeleted, that only some fetches heed. Saves and deletes can also
 * be told to tear the store down afterwards, which isLoaded reveals. Each test builds its own
 * stores, so none depends on another.
 */
#include "LibraryManager/Components/BucketManager/Store.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include "LibraryManager/Components/BucketManager/StoreError.h"
#include "LibraryManager/Models/SettingsParts/Category.h"
#include "LibraryManager/Models/SettingsParts/CategoryRelationship.h"
#include "LibraryManager/Models/SettingsParts/Device.h"
#include "Modules/Library/LibraryManager/Components/BucketManager/StoreTestSupport.h"
#include "Models/Attachment.h"
#include "Models/Document.h"
#include "Models/Person.h"
#include "Models/Tag.h"
#include "OrvexFoundation/KeyValueStore/ChangeLogStoreError.h"
#include "OrvexFoundation/PropertyDictionary/DictionaryComparison.h"
#include "OrvexFoundation/PropertyDictionary/PropertyValue.h"
#include "OrvexFoundation/Time/Timestamp.h"
#include "Platform/Dates/Date.h"
#include "Platform/Values/Value.h"
#include "Support/TestSupport.h"

using namespace ondrix;
using storetests::paragraph;
using storetests::section;

namespace {

// Sorted, so that a comparison does not depend on the order in which the store returned the
// records.
QStringList keys(const QList<orvex::ChangeRecord> &records) {
    QStringList result;
    for (const orvex::ChangeRecord &record : records)
        result.append(record.key());
    result.sort();
    return result;
}

/// The keys written after the store's latest change so far.
class KeysWritten {
public:
    // Takes the newest timestamp over all devices as the starting point. An empty store has no
    // maximum to dereference, so it starts at the distant past and every later write counts. The
    // store is held by reference and must outlive this object.
    explicit KeysWritten(Store &store) : m_store(store) {
        const QMap<QString, qint64> latest = store.latestTimestampsByDevice();
        m_since = latest.isEmpty() ? orvex::Timestamp::distantPast().numberValue() : *std::max_element(latest.cbegin(), latest.cend());
    }
    // Both readers query the store anew on each call, so one object shows whatever has been
    // written up to that moment. The change at the starting timestamp itself is not included,
    // which is why the list is empty until something new is written.
    [[nodiscard]] QStringList keys() const { return m_store.changes(orvex::Timestamp(m_since)).keys(); }
    [[nodiscard]] QVariantMap values() const { return m_store.changes(orvex::Timestamp(m_since)); }

private:
    Store &m_store;
    qint64 m_since = 0;
};

// Builds full keys from property names, such as "Section:S1:" and "title" to "Section:S1:title",
// sorted to compare with the keys of a written set.
QStringList prefixed(const QString &prefix, const QStringList &names) {
    QStringList result;
    for (const QString &name : names)
        result.append(prefix + name);
    result.sort();
    return result;
}

// Left unsorted on purpose, unlike keys(): the order of the fetched notes is part of what the
// callers compare. The overload for paragraphs does the same.
QStringList identifiers(const QList<Section> &sections) {
    QStringList result;
    for (const Section &value : sections)
        result.append(value.identifier());
    return result;
}

QStringList identifiers(const QList<Paragraph> &paragraphs) {
    QStringList result;
    for (const Paragraph &value : paragraphs)
        result.append(value.identifier());
    return result;
}

} // namespace

// The expected keys come from the note's own property dictionary, so a property added to Section
// is covered without touching this test. The note has three paragraphs; neither their keys nor a
// "paragraphs" property may turn up, and the fetched note therefore has none.
TEST(StoreRecordsTests, SavingWithoutAncestorWritesTheWholeRecordWithoutItsChildrenAndNilsAsNull) {
    Store store;
    const Section note = section(QStringLiteral("S1"), QStringLiteral("Plan"), 1, 3);
    KeysWritten written(store);
    store.save(note);

    const QVariantMap expected = note.propertyDictionaryExcludingChildren();
    EXPECT_EQ(written.keys(), prefixed(QStringLiteral("Section:S1:"), expected.keys()));
    EXPECT_TRUE(store.allChanges(QStringLiteral("Paragraph:")).isEmpty());
    EXPECT_FALSE(expected.contains(QStringLiteral("paragraphs")));
    // An optional without a value (no start date) is stored as the null object.
    ASSERT_TRUE(expected.contains(QStringLiteral("startDate")));
    ASSERT_TRUE(orvex::valueRepresentsNil(expected.value(QStringLiteral("startDate"))));
    EXPECT_TRUE(platform::isNullValue(written.values().value(QStringLiteral("Section:S1:startDate"))));

    const std::optional<Section> fetched = store.fetchSection(QStringLiteral("S1"));
    ASSERT_TRUE(fetched);
    EXPECT_TRUE(orvex::dictionariesEqual(fetched->propertyDictionaryExcludingChildren(), expected));
    EXPECT_TRUE(fetched->paragraphs().isEmpty());
}

// Three-way setup: the title changes, the end date is removed and the start date stays as it was.
// Only the first two may be written. The start date of 500 still comes back in the fetch, because
// it is read from the first save.
TEST(StoreRecordsTests, SavingAgainstAnAncestorWritesOnlyWhatDiffers) {
    Store store;
    Section ancestor = section(QStringLiteral("S1"), QStringLiteral("Plan"), 1);
    ancestor.setEndDate(platform::Date::withTimeIntervalSinceReferenceDate(1000.0));
    ancestor.setStartDate(platform::Date::withTimeIntervalSinceReferenceDate(500.0));
    store.save(ancestor);

    Section edited = ancestor;
    edited.setTitle(QStringLiteral("Better plan"));
    edited.setEndDate(std::nullopt);
    // Created only after the ancestor was saved; earlier, it would list that save's properties
    // too.
    KeysWritten written(store);
    store.save(edited, ancestor);
    EXPECT_EQ(written.keys(), (QStringList{QStringLiteral("Section:S1:endDate"), QStringLiteral("Section:S1:title")}));
    // A value the part no longer has is cleared, not left at the ancestor's.
    EXPECT_TRUE(platform::isNullValue(written.values().value(QStringLiteral("Section:S1:endDate"))));

    const std::optional<Section> fetched = store.fetchSection(QStringLiteral("S1"));
    ASSERT_TRUE(fetched);
    EXPECT_EQ(fetched->title(), QStringLiteral("Better plan"));
    EXPECT_FALSE(fetched->endDate());
    EXPECT_EQ(fetched->startDate(), std::optional<platform::Date>(platform::Date::withTimeIntervalSinceReferenceDate(500.0)));
}

// A save has two effects that must stay independent: writing the difference and, when the last
// argument is true, tearing the store down. An empty difference must not skip the second.
TEST(StoreRecordsTests, SavingARecordEqualToItsAncestorWritesNothingButStillTearsDown) {
    testsupport::ScratchFolder folder;
    Store store(QUrl::fromLocalFile(folder.filePath(QStringLiteral("P.ondrix-document"))), std::nullopt);
    const Section note = section(QStringLiteral("S1"), QStringLiteral("Plan"), 1, 2);
    store.save(note);
    KeysWritten written(store);

    // The ancestor is built afresh rather than passed as the same object, so equality has to be
    // found by comparing values.
    store.save(note, section(QStringLiteral("S1"), QStringLiteral("Plan"), 1, 2), false);
    EXPECT_TRUE(written.keys().isEmpty());
    EXPECT_TRUE(store.isLoaded());

    store.save(note, note, true);
    // The loaded state is checked before written.keys(), since that call goes back to the store.
    EXPECT_FALSE(store.isLoaded());
    EXPECT_FALSE(store.isDatabaseOpen());
    EXPECT_TRUE(written.keys().isEmpty());
}

// A deletion adds a single property per record and leaves the others in place, so the records can
// still be read afterwards.
TEST(StoreRecordsTests, DeletingMarksRecordsDeletedInOneWrite) {
    Store store;
    store.save(section(QStringLiteral("S1"), QStringLiteral("One")));
    store.save(section(QStringLiteral("S2"), QStringLiteral("Two")));
    KeysWritten written(store);
    store.deleteObjects<Section>({QStringLiteral("S1"), QStringLiteral("S2")});

    const QVariantMap values = written.values();
    EXPECT_EQ(values.keys(), (QStringList{QStringLiteral("Section:S1:markedDeleted"), QStringLiteral("Section:S2:markedDeleted")}));
    for (const QVariant &value : values)
        EXPECT_TRUE(platform::valuesEqual(value, true));
    // One write: both marks carry the same timestamp.
    const QList<orvex::ChangeRecord> records = store.allChanges(QStringLiteral("Section:"));
    // Collecting the stamps in a set reduces equal ones to a single element, so size 1 means one
    // shared timestamp. The filter on the key's ending keeps out the properties from the two
    // separate saves above, which have timestamps of their own.
    QSet<qint64> stamps;
    for (const orvex::ChangeRecord &record : records)
        if (record.key().endsWith(QStringLiteral(":markedDeleted")))
            stamps.insert(record.timestamp());
    EXPECT_EQ(stamps.size(), 1);
}

// With no identifiers the call has to return before doing anything at all, even though teardown is
// requested. The missing file shows this for a store that was never loaded, and the loaded state
// shows it for one that was.
TEST(StoreRecordsTests, DeletingAnEmptyListNeitherLoadsWritesNorTearsDown) {
    testsupport::ScratchFolder folder;
    const QString entry = folder.filePath(QStringLiteral("P.ondrix-document"));
    Store unloaded(QUrl::fromLocalFile(entry), std::nullopt);
    unloaded.deleteObjects<Section>({}, true);
    EXPECT_FALSE(QFile::exists(entry));   // not loaded: loading would have created it

    Store loaded(QUrl::fromLocalFile(entry), std::nullopt);
    loaded.loadNow();
    loaded.deleteObjects<Section>({}, true);
    EXPECT_TRUE(loaded.isLoaded());
    EXPECT_TRUE(loaded.changes(orvex::Timestamp::distantPast()).isEmpty());

    // The counterpart with one identifier: now the teardown takes place. No record S1 was ever
    // saved here, so deleting does not require the record to exist.
    loaded.deleteObjects<Section>({QStringLiteral("S1")}, true);
    EXPECT_FALSE(loaded.isLoaded());
}

// Two kinds of fetch differ on purpose. A fetch by identifier, or one given a filter, even an
// empty one, returns deleted records too; fetchSections() without arguments and
// fetchParagraphs(note) leave them out. Passing RecordFilter() is therefore not the same as
// passing nothing.
TEST(StoreRecordsTests, DeletedRecordsAreFetchedByIdentifierAndUnfilteredButNotAsNotesOrParagraphsOfANote) {
    Store store;
    const Section note = section(QStringLiteral("S1"), QStringLiteral("Plan"), 0, 2);
    store.save(note);
    store.save(section(QStringLiteral("S2"), QStringLiteral("Gone")));
    // Saving the note does not write its paragraphs, so each one is saved as a record of its own,
    // here S1-0 and S1-1.
    for (const Paragraph &value : note.paragraphs())
        store.save(value);
    store.deleteObjects<Section>({QStringLiteral("S2")});
    store.deleteObjects<Paragraph>({QStringLiteral("S1-0")});

    ASSERT_TRUE(store.fetchSection(QStringLiteral("S2")));
    EXPECT_TRUE(store.fetchSection(QStringLiteral("S2"))->markedDeleted());
    EXPECT_TRUE(store.fetchObject<Section>(QStringLiteral("S2")));
    EXPECT_TRUE(store.fetchObject<Paragraph>(QStringLiteral("S1-0")));
    EXPECT_EQ(store.fetchSections(Store::RecordFilter()).size(), 2);
    EXPECT_EQ(store.fetchParagraphs(Store::RecordFilter()).size(), 2);

    EXPECT_EQ(identifiers(store.fetchSections()), QStringList{QStringLiteral("S1")});
    EXPECT_EQ(identifiers(store.fetchParagraphs(note)), QStringList{QStringLiteral("S1-1")});
}

// The mark is compared by type as well as value: the text "true" and the number 1 leave a record
// present, as do false and null. Code that merely converted the value to a boolean would hide C
// and D.
TEST(StoreRecordsTests, OnlyTheBooleanTrueMarksARecordDeleted) {
    Store store;
    const struct {
        const char *identifier;
        QVariant mark;
        bool present;
    } cases[] = {
        {"A", true, false},
        {"B", false, true},
        {"C", QStringLiteral("true"), true},
        {"D", 1, true},
        {"E", platform::nullValue(), true},
        {"F", QVariant(), true},   // no mark at all
    };
    for (const auto &c : cases) {
        // One identifier property is enough to make a record exist. That is what lets F stand for
        // a record without any mark: its invalid QVariant is never written.
        store.setEntriesFromDictionary(
            {{QStringLiteral("Section:%1:identifier").arg(c.identifier), QString::fromUtf8(c.identifier)}});
        if (c.mark.isValid())
            store.setEntriesFromDictionary({{QStringLiteral("Section:%1:markedDeleted").arg(c.identifier), c.mark}});
    }
    const QStringList present = identifiers(store.fetchSections());
    for (const auto &c : cases)
        EXPECT_EQ(present.contains(QString::fromUtf8(c.identifier)), c.present) << c.identifier;
}

// The notes are saved as b, c, a with priorities 1, 0, 1. Priority puts c first, and the tie
// between a and b is broken by identifier, giving c, a, b; neither the order of saving nor
// identifiers alone would give that. The paragraphs repeat this with p1 and p2 tied before p3.
TEST(StoreRecordsTests, NotesAndParagraphsComeInPriorityThenIdentifierOrder) {
    Store store;
    store.save(section(QStringLiteral("b"), QStringLiteral("x"), 1));
    store.save(section(QStringLiteral("c"), QStringLiteral("x"), 0));
    store.save(section(QStringLiteral("a"), QStringLiteral("x"), 1));
    EXPECT_EQ(identifiers(store.fetchSections()), (QStringList{"c", "a", "b"}));

    Section note = section(QStringLiteral("N"), QStringLiteral("x"));
    note.setParagraphs({paragraph("p3", "3", 2), paragraph("p2", "2", 1), paragraph("p1", "1", 1)});
    for (const Paragraph &value : note.paragraphs())
        store.save(value);
    EXPECT_EQ(identifiers(store.fetchParagraphs(note)), (QStringList{"p1", "p2", "p3"}));
}

TEST(StoreRecordsTests, AParagraphBelongsToANoteOnlyByATextSectionIdentifier) {
    Store store;
    const Section note = section(QStringLiteral("N"), QStringLiteral("x"));
    for (const char *identifier : {"p1", "p2", "p3", "p4", "p5"})
        store.setEntriesFromDictionary(
            {{QStringLiteral("Paragraph:%1:identifier").arg(identifier), QString::fromUtf8(identifier)}});
    // Only p1 has the note's identifier as text. The others each miss in one way: no property,
    // null, a list that contains "N", and "n" in the wrong case. None of them may be converted or
    // folded into a match.
    store.setEntriesFromDictionary({
        {QStringLiteral("Paragraph:p1:sectionIdentifier"), QStringLiteral("N")},
        {QStringLiteral("Paragraph:p2:priority"), 1.0},   // none at all
        {QStringLiteral("Paragraph:p3:sectionIdentifier"), platform::nullValue()},
        {QStringLiteral("Paragraph:p4:sectionIdentifier"), QVariantList{QStringLiteral("N")}},
        {QStringLiteral("Paragraph:p5:sectionIdentifier"), QStringLiteral("n")},
    });
    EXPECT_EQ(identifiers(store.fetchParagraphs(note)), QStringList{QStringLiteral("p1")});
}

// Each type's name is the first part of its keys, which keeps the types apart in one store. The
// project contains a note when it is saved, yet no Section key may appear, because saving a
// document leaves out its sections just as saving a note leaves out its paragraphs.
TEST(StoreRecordsTests, EveryDocumentPartTypeRoundTripsUnderItsOwnTypeName) {
    Store store(QStringLiteral("P"), StoreType::document);
    Document project = Document::withIdentifier(QStringLiteral("P"));
    project.setTitle(QStringLiteral("Project"));
    project.setSections({section(QStringLiteral("S1"), QStringLiteral("Note"))});
    Tag tag(QStringLiteral("T1"), QStringLiteral("urgent"), std::nullopt, QStringLiteral("p"), QStringLiteral("S1"));
    Person person(QStringLiteral("H1"), QStringLiteral("Ada"), std::nullopt, QStringLiteral("p"), QStringLiteral("S1"));
    Attachment attachment(QStringLiteral("A1"), QStringLiteral("B1"), QStringLiteral("p"), QStringLiteral("S1"));
    attachment.setOriginalFilename(QStringLiteral("photo.jpg"));
    Category category(QStringLiteral("C1"), QStringLiteral("Work"));

    store.save(project);
    store.save(tag);
    store.save(person);
    store.save(attachment);
    store.save(category);

    const std::optional<Document> fetchedProject = store.fetchDocument();
    ASSERT_TRUE(fetchedProject);
    EXPECT_EQ(fetchedProject->title(), QStringLiteral("Project"));
    EXPECT_TRUE(fetchedProject->sections().isEmpty());   // notes are records of their own
    EXPECT_TRUE(store.allChanges(QStringLiteral("Section:")).isEmpty());

    EXPECT_TRUE(orvex::dictionariesEqual(store.fetchTag("T1")->propertyDictionary(), tag.propertyDictionary()));
    EXPECT_TRUE(orvex::dictionariesEqual(store.fetchPerson("H1")->propertyDictionary(), person.propertyDictionary()));
    EXPECT_EQ(store.fetchAttachment("A1"), std::optional<Attachment>(attachment));
    EXPECT_EQ(store.fetchAttachments({}).keys(), QList<QString>{QStringLiteral("A1")});
    EXPECT_EQ(store.fetchTags({}).size(), 1);
    EXPECT_EQ(store.fetchPeople({}).size(), 1);
    EXPECT_EQ(store.fetchCategories({}).value(QStringLiteral("C1")).name(), QStringLiteral("Work"));
    EXPECT_EQ(store.fetchObjects<Tag>().size(), 1);

    // Other types' keys never leak into a fetch.
    EXPECT_FALSE(store.fetchSection(QStringLiteral("T1")));
    EXPECT_TRUE(store.fetchCategoryRelationships({}).isEmpty());
    EXPECT_FALSE(Store(QStringLiteral("Settings"), StoreType::settings).fetchDocument());
}

TEST(StoreRecordsTests, FiltersSeeEachRecordsPropertyDictionary) {
    Store store(QStringLiteral("Settings"), StoreType::settings);
    store.setEntriesFromDictionary({
        {QStringLiteral("CategoryRelationship:R1:categoryIdentifier"), QStringLiteral("C1")},
        {QStringLiteral("CategoryRelationship:R2:categoryIdentifier"), QStringLiteral("C2")},
        {QStringLiteral("CategoryRelationship:R3:categoryIdentifier"), QStringLiteral("C1")},
    });
    const QHash<QString, CategoryRelationship> relationships =
        store.fetchCategoryRelationships([](const QVariantMap &dictionary) {
            return platform::valuesEqual(dictionary.value(QStringLiteral("categoryIdentifier")), QStringLiteral("C1"));
        });
    // QHash has no fixed order, so the identifiers are sorted before comparing.
    QStringList found = relationships.keys();
    found.sort();
    EXPECT_EQ(found, (QStringList{"R1", "R3"}));
    EXPECT_EQ(relationships.value(QStringLiteral("R3")).categoryIdentifier(), std::optional<QString>(QStringLiteral("C1")));
}

TEST(StoreRecordsTests, EachRecordGetsExactlyItsOwnPropertiesAlsoWhenIdentifiersArePrefixesOfEachOther) {
    // Identifiers that begin alike (whose keys interleave in key order), an
    // empty one, one differing in case only, property names shared between
    // records and one named like another record: every record is read with
    // its own properties and values, none of another's.
    struct Case {
        QString identifier;
        QStringList properties;
    };
    // The separator ':' sorts after '-' and the digits, so by code unit the keys of R1-x come
    // first, then R10, R1 and R, the longer identifiers ahead of the shorter. The empty identifier
    // sorts before all of these and r after them. A reader that took any key starting with "R1"
    // for R1's would mix in R10 and R1-x.
    const QList<Case> cases{
        {QStringLiteral("R"), {QStringLiteral("a"), QStringLiteral("b")}},
        {QStringLiteral("R1"), {QStringLiteral("a")}},
        {QStringLiteral("R10"), {QStringLiteral("b"), QStringLiteral("R1"), QStringLiteral("zz")}},
        {QStringLiteral("R1-x"), {QStringLiteral("a"), QStringLiteral("b")}},
        {QString(), {QStringLiteral("a")}},
        {QStringLiteral("r"), {QStringLiteral("b")}},
    };
    Store store(QStringLiteral("Settings"), StoreType::settings);
    QMap<QString, QVariantMap> expected;
    QVariantMap entries;
    for (const Case &c : cases) {
        QVariantMap &dictionary = expected[c.identifier];
        // A filter sees only the properties and not the identifier, so each record carries its own
        // identifier as a property by which the filter below can file it.
        dictionary.insert(QStringLiteral("owner"), c.identifier);
        for (const QString &property : c.properties)
            dictionary.insert(property, c.identifier + QLatin1Char('/') + property);
        // R10 with property zz becomes the key CategoryRelationship:R10:zz with the value R10/zz,
        // so a value read into the wrong record shows where it came from. The empty identifier
        // leaves two separators in a row, as in CategoryRelationship::a, which must still parse.
        for (auto entry = dictionary.cbegin(); entry != dictionary.cend(); ++entry)
            entries.insert(QStringLiteral("CategoryRelationship:") + c.identifier + QLatin1Char(':') + entry.key(),
                           entry.value());
    }
    store.setEntriesFromDictionary(entries);

    QMap<QString, QVariantMap> seen;
    // The filter serves as a probe: it accepts every record and keeps a copy of the dictionary it
    // was given, which shows the properties as read from the store before they become an object.
    const QHash<QString, CategoryRelationship> relationships =
        store.fetchCategoryRelationships([&](const QVariantMap &dictionary) {
            seen.insert(dictionary.value(QStringLiteral("owner")).toString(), dictionary);
            return true;
        });
    EXPECT_EQ(relationships.size(), cases.size());
    ASSERT_EQ(seen.keys(), expected.keys());
    for (auto entry = expected.cbegin(); entry != expected.cend(); ++entry) {
        SCOPED_TRACE(entry.key().toStdString());
        EXPECT_TRUE(relationships.contains(entry.key()));
        EXPECT_TRUE(orvex::dictionariesEqual(seen.value(entry.key()), entry.value()));
        // The names are compared separately as well, so the result does not rest on how
        // dictionariesEqual treats a property that is absent on one side.
        EXPECT_EQ(seen.value(entry.key()).keys(), entry.value().keys());
    }
}

TEST(StoreRecordsTests, KeysThatDoNotParseAreLoggedAndSkippedWhileTheRestIsRead) {
    Store store;
    store.save(section(QStringLiteral("S1"), QStringLiteral("Plan")));
    // Written as a raw entry, since the typed saves refuse a separator inside a name. Split at
    // ':', the key has four parts instead of three.
    store.setEntriesFromDictionary({{QStringLiteral("Section:S1:title:extra"), QStringLiteral("bad")}});
    std::optional<Section> fetched;
    QHash<QString, Section> all;
    // Both fetches run inside the capture and hand their results to variables outside it, so they
    // can be checked after the log. The bad key must cost neither the title nor the record S1.
    const QString log = storetests::logged([&] {
        fetched = store.fetchSection(QStringLiteral("S1"));
        all = store.fetchSections(Store::RecordFilter());
    });
    ASSERT_TRUE(fetched);
    EXPECT_EQ(fetched->title(), QStringLiteral("Plan"));
    EXPECT_EQ(all.keys(), QList<QString>{QStringLiteral("S1")});
    EXPECT_TRUE(log.contains(QStringLiteral("Key Section:S1:title:extra does not follow the expected format, skipping...")));
}

TEST(StoreRecordsTests, TheLatestChangeUnderAPrefixIsTheNewestOfItsKeys) {
    Store store;
    EXPECT_FALSE(store.latestChange(QStringLiteral("Section:")));
    store.setEntriesFromDictionary({{QStringLiteral("Section:S1:title"), QStringLiteral("a")}});
    // setEntriesFromDictionary returns the timestamp of its write, kept here to compare with the
    // record found. The Tag entry written next is newer still, but it lies outside the prefix and
    // must not win.
    const qint64 newest = store.setEntriesFromDictionary({{QStringLiteral("Section:S2:title"), QStringLiteral("b")}});
    store.setEntriesFromDictionary({{QStringLiteral("Tag:T1:name"), QStringLiteral("c")}});

    const std::optional<orvex::ChangeRecord> latest = store.latestChange(QStringLiteral("Section:"));
    ASSERT_TRUE(latest);
    EXPECT_EQ(latest->key(), QStringLiteral("Section:S2:title"));
    EXPECT_EQ(latest->timestamp(), newest);
    EXPECT_EQ(keys(store.allChanges(QStringLiteral("Section:"))),
              (QStringList{QStringLiteral("Section:S1:title"), QStringLiteral("Section:S2:title")}));
}

// An identifier or property name containing ':' would make the key ambiguous, so it has to be
// refused before the first write. Every way of writing a record is tried: a full save, a save
// against an ancestor, a save of a dictionary and a deletion.
TEST(StoreRecordsTests, IdentifiersWithTheKeySeparatorAreRefusedWithALoggedErrorAndNothingWritten) {
    Store store;
    const auto expectRefused = [&](const std::function<void()> &work) {
        // Made anew for each call, so every piece of work is measured from the state just before
        // it.
        KeysWritten written(store);
        try {
            work();
            ADD_FAILURE() << "no error";
        } catch (const StoreError &error) {
            EXPECT_EQ(error.errorCase(), StoreError::Case::invalidRecordIdentifier);
        }
        EXPECT_TRUE(written.keys().isEmpty());
    };
    Section note = section(QStringLiteral("a:b"), QStringLiteral("Plan"));
    expectRefused([&] { store.save(note); });
    expectRefused([&] { store.save(note, section(QStringLiteral("a:b"), QStringLiteral("Old"))); });
    expectRefused([&] { store.save(QVariantMap{{QStringLiteral("title"), QStringLiteral("x")}}, note); });
    expectRefused([&] {
        // The title alone would be valid. Because "odd:name" stands beside it, neither may be
        // written; the deletion below checks the same with S1 listed before x:y.
        store.save(QVariantMap{{QStringLiteral("title"), QStringLiteral("x")}, {QStringLiteral("odd:name"), 1}},
                   section(QStringLiteral("S1"), QStringLiteral("Plan")));
    });
    expectRefused([&] { store.deleteObjects<Section>({QStringLiteral("S1"), QStringLiteral("x:y")}); });

    // EXPECT_THROW catches the error inside the capture, so the log is still returned and can be
    // searched for the identifier.
    const QString log = storetests::logged([&] { EXPECT_THROW(store.save(note), StoreError); });
    EXPECT_TRUE(log.contains(QStringLiteral("a:b"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("ERROR"), Qt::CaseInsensitive)) << log.toStdString();
}

TEST(StoreRecordsTests, AFailedSaveOrDeleteReachesTheCallerAndStillTearsDown) {
    testsupport::ScratchFolder folder;
    // A store whose database file was replaced by something that is none.
    const QString entry = folder.filePath(QStringLiteral("P.ondrix-document"));
    {
        // The inner scope destroys this store before its files are replaced. It is here only to
        // create the folder and a real database first.
        Store store(QUrl::fromLocalFile(entry), std::nullopt);
        store.save(section(QStringLiteral("S1"), QStringLiteral("Plan")));
    }
    // Every file in the folder is removed, not just the database, so nothing from the first store
    // remains beside the replacement.
    for (const QString &name : QDir(entry).entryList(QDir::Files))
        QFile::remove(entry + QLatin1Char('/') + name);
    QFile garbage(entry + QLatin1Char('/') + orvex::ChangeLogStore::databaseFileName());
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write(QByteArray(8192, 'x'));
    garbage.close();
    // A store whose folder cannot be made, under a plain file.
    QFile plainFile(folder.filePath(QStringLiteral("file")));
    ASSERT_TRUE(plainFile.open(QIODevice::WriteOnly));
    plainFile.close();

    // Both locations fail with the change log's own error type, not with StoreError: in the first
    // the database file is no database, in the second a folder would have to be created below a
    // plain file.
    for (const QString &location : {entry, folder.filePath(QStringLiteral("file/P.ondrix-document"))}) {
        Store store(QUrl::fromLocalFile(location), std::nullopt);
        const Section note = section(QStringLiteral("S1"), QStringLiteral("Plan"));
        // The error must reach the caller and the requested teardown must happen as well, so the
        // store may not count as loaded afterwards. The deletion at the end checks the same pair.
        EXPECT_THROW(store.save(note, std::nullopt, true), orvex::ChangeLogStoreError) << location.toStdString();
        EXPECT_FALSE(store.isLoaded());
        // The ancestor has another title, so there is a difference to write; an equal one would
        // leave nothing to save.
        EXPECT_THROW(store.save(note, section(QStringLiteral("S1"), QStringLiteral("Old"))), orvex::ChangeLogStoreError);
        EXPECT_THROW(store.save(note.propertyDictionaryExcludingChildren(), note), orvex::ChangeLogStoreError);
        EXPECT_THROW(store.deleteObjects<Section>({QStringLiteral("S1")}, true), orvex::ChangeLogStoreError);
        EXPECT_FALSE(store.isLoaded());
    }
}
