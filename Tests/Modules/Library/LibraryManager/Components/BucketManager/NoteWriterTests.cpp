// The one writer of notes: what a save of a note, of a new note and of raw
// record entries writes, what a store object of another process reads
// afterwards, and that a write failing at any record (a real SQLite error
// raised by a trigger in the store's file) throws and leaves nothing of it.
#include "LibraryManager/Components/BucketManager/NoteWriter.h"

#include <gtest/gtest.h>
#include <QStringList>
#include <functional>
#include "LibraryManager/Components/BucketManager/Store.h"
#include "LibraryManager/Components/BucketManager/StoreError.h"
#include "LibraryManager/Models/SettingsParts/Device.h"
#include "Modules/Library/LibraryManager/Components/BucketManager/StoreTestSupport.h"
#include "Models/Document.h"
#include "Models/Person.h"
#include "Models/Tag.h"
#include "OrvexFoundation/Database/SQLiteDatabase.h"
#include "OrvexFoundation/KeyValueStore/ChangeLogStoreError.h"
#include "Platform/Notifications/NotificationCenter.h"
#include "Support/TestSupport.h"

using namespace ondrix;
using storetests::paragraph;

namespace {

Device noteWriterDevice(const QString &identifier) {
    Device device;
    device.setIdentifier(identifier);
    return device;
}

// Each paragraph becomes text such as "p1=First line", so comparing one list checks identifiers,
// contents, order and count together.
QStringList noteWriterTexts(const QList<Paragraph> &paragraphs) {
    QStringList texts;
    for (const Paragraph &each : paragraphs)
        texts.append(each.identifier() + u'=' + each.contentText().string());
    return texts;
}

/// Makes every write of a key matching `pattern` (SQLite GLOB) into the
/// store fail until the guard goes.
class NoteWriterFailingWrites {
public:
    // Opens a connection of its own to the store's database file and puts a trigger there, so the
    // failure arises inside SQLite while the store runs its usual statements. The store must
    // already have created the log, objects and properties tables.
    NoteWriterFailingWrites(const QString &storeFolder, const QString &pattern)
        : m_database(storeFolder + QLatin1Char('/') + orvex::ChangeLogStore::databaseFileName()) {
        // The pattern becomes part of the SQL text, so each quote in it is doubled: a pattern it's
        // goes in as it''s and the literal does not end early.
        QString literal = pattern;
        literal.replace(QLatin1Char('\''), QStringLiteral("''"));
        // For each row going into log, the trigger looks up the object's and the property's name
        // and matches the joined text. Nothing is put between the two, so the colon before the
        // property must come from one of the names for "Tag:t1:markedDeleted" to match.
        // RAISE(ABORT) undoes only the failing statement and keeps the transaction open, so rows
        // written earlier in the save vanish only if the writer rolls back.
        m_database.execute(QStringLiteral("CREATE TRIGGER injectedFailure BEFORE INSERT ON log WHEN "
                                          "(SELECT name FROM objects WHERE id = NEW.object) || "
                                          "(SELECT name FROM properties WHERE id = NEW.property) GLOB '") +
                           literal + QStringLiteral("' BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END"));
    }
    // The trigger is stored in the database file and would outlast this connection, so it has to
    // be dropped explicitly. The member connection is still open while the destructor body runs.
    ~NoteWriterFailingWrites() { m_database.execute(QStringLiteral("DROP TRIGGER IF EXISTS injectedFailure")); }
    // A copy would drop the trigger when it goes, while the first guard still counts on it.
    NoteWriterFailingWrites(const NoteWriterFailingWrites &) = delete;
    NoteWriterFailingWrites &operator=(const NoteWriterFailingWrites &) = delete;

private:
    orvex::SQLiteDatabase m_database;
};

/// A project store written by the share window's device and read by the
/// application's: two store objects over one folder, as two processes hold it.
struct NoteWriterLibrary {
    // The order of the members matters: storeFolder is built from folder and both stores from
    // storeFolder. Destruction runs backwards, so the stores go before the folder they work in.
    testsupport::ScratchFolder folder;
    QString storeFolder = folder.filePath(QStringLiteral("P.ondrix-document"));
    // The two devices have different identifiers, so a test can ask which of them wrote a record.
    // The folder's base name, P, is what the tests expect as the store identifier.
    Store writer{QUrl::fromLocalFile(storeFolder), noteWriterDevice(QStringLiteral("A-share"))};
    Store application{QUrl::fromLocalFile(storeFolder), noteWriterDevice(QStringLiteral("B-application"))};

    /// The latest change of any key of the store, as the application sees it.
    [[nodiscard]] qint64 latestTimestamp() {
        // Starts at 0, so a store without changes answers 0.
        qint64 latest = 0;
        for (const qint64 timestamp : application.latestTimestampsByDevice())
            latest = std::max(latest, timestamp);
        return latest;
    }
    // Takes only changes later than the timestamp. Called with a latestTimestamp from before a
    // save, it lists what that save wrote, and an empty list means that it wrote nothing.
    [[nodiscard]] QStringList keysWrittenSince(qint64 timestamp) {
        QStringList keys;
        for (const orvex::ChangeRecord &record : application.fetchChangesSinceTimestamp(timestamp))
            keys.append(record.key());
        // Sorted so that comparisons do not depend on the order in which the records come back.
        keys.sort();
        return keys;
    }
};

/// The stored note: "First line" with the tag t1, "Second line" with the
/// person h1.
Section noteWriterStoredNote() {
    Paragraph first = paragraph(QStringLiteral("p1"), QStringLiteral("First line"), 0);
    first.setTags({Tag(QStringLiteral("t1"), QStringLiteral("home"), std::nullopt, std::nullopt, std::nullopt)});
    Paragraph second = paragraph(QStringLiteral("p2"), QStringLiteral("Second line"), 1);
    second.setPeople({Person(QStringLiteral("h1"), QStringLiteral("Ann"), std::nullopt, std::nullopt, std::nullopt)});
    // The 3 is the note's priority. The edit leaves it alone, and the test expects to read 3.0
    // back.
    Section note = storetests::section(QStringLiteral("N1"), QStringLiteral("Groceries"), 3);
    note.setParagraphs({first, second});
    return note;
}

/// Writes the stored note as a new one and answers it as the store holds it.
Section noteWriterSeed(Store &store) {
    NoteWriter::Change change;
    change.note = noteWriterStoredNote();
    change.isNew = true;
    // Both paragraphs are named as changed, as nothing of this note is in the store yet.
    change.changedParagraphs = {QStringLiteral("p1"), QStringLiteral("p2")};
    NoteWriter::writeNote(store, change);
    // Answers the stored form rather than the section built above, because edits are compared with
    // it. The paragraphs are fetched separately and put into the section, so the ancestor is
    // complete.
    Section stored = *store.fetchSection(QStringLiteral("N1"));
    stored.setParagraphs(store.fetchParagraphs(stored));
    return stored;
}

/// The edit: renamed, the first line changed and its tag replaced by t2, the
/// second line removed, a third line with the person h2 added.
NoteWriter::Change noteWriterEdit(const Section &ancestor) {
    Paragraph first = paragraph(QStringLiteral("p1"), QStringLiteral("First edited line"), 0);
    first.setTags({Tag(QStringLiteral("t2"), QStringLiteral("shop"), std::nullopt, std::nullopt, std::nullopt)});
    Paragraph third = paragraph(QStringLiteral("p3"), QStringLiteral("Third line"), 2);
    third.setPeople({Person(QStringLiteral("h2"), QStringLiteral("Bo"), std::nullopt, std::nullopt, std::nullopt)});
    NoteWriter::Change change;
    change.ancestor = ancestor;
    // Starting from the ancestor keeps every property not set below equal to it, which is why the
    // priority is not expected among the written keys.
    change.note = ancestor;
    change.note.setTitle(QStringLiteral("Renamed"));
    change.note.setParagraphs({first, third});
    // p2 is named here but missing from the note, and this is how a removal is expressed. p1 is in
    // both as an edit, and p3 is new.
    change.changedParagraphs = {QStringLiteral("p1"), QStringLiteral("p2"), QStringLiteral("p3")};
    return change;
}

} // namespace

TEST(NoteWriterTests, ANoteIsWrittenWithWhatChangedAndAnotherProcessReadsItWhole) {
    NoteWriterLibrary library;
    const Section ancestor = noteWriterSeed(library.writer);
    library.writer.tearDownNow();
    // Taken after the seed and before the edit, so the seed's records stay out of the later key
    // lists.
    const qint64 before = library.latestTimestamp();
    NoteWriter::Change change = noteWriterEdit(ancestor);

    // Collects the key list of each notification, one entry per notification, so the size of the
    // outer list tells how often the save was announced.
    QList<QStringList> announced;
    const platform::NotificationToken token = platform::NotificationCenter::defaultCenter().addObserver(
        orvex::ChangeLogStore::didChangeNotification(), static_cast<const orvex::ChangeLogStore *>(&library.writer),
        [&](const platform::Notification &notification) {
            announced.append(notification.userInfo().value(orvex::ChangeLogStore::changedKeysKey()).toStringList());
        });
    // The callback runs once per record. A progress display can therefore use recordCount as its
    // total and ends exactly there.
    int recordsWritten = 0;
    NoteWriter::writeNote(library.writer, change, [&] { ++recordsWritten; });
    // The observer captures a local list by reference, so it is removed before that list can go
    // out of scope.
    platform::NotificationCenter::defaultCenter().removeObserver(token);

    EXPECT_EQ(recordsWritten, NoteWriter::recordCount(change)) << "progress reaches the announced total";
    EXPECT_NE(change.note.editedDate(), ancestor.editedDate()) << "the written note carries its new edited date";

    // The application's store object reads the note as edited.
    const std::optional<Section> note = library.application.fetchSection(QStringLiteral("N1"));
    ASSERT_TRUE(note);
    EXPECT_EQ(note->title(), QStringLiteral("Renamed"));
    EXPECT_EQ(note->priority(), 3.0f) << "untouched properties stay";
    const QList<Paragraph> paragraphs = library.application.fetchParagraphs(*note);
    EXPECT_EQ(noteWriterTexts(paragraphs), (QStringList{QStringLiteral("p1=First edited line"), QStringLiteral("p3=Third line")}));
    for (const Paragraph &each : paragraphs) {
        EXPECT_EQ(each.storeIdentifier(), std::optional<QString>(QStringLiteral("P"))) << each.identifier().toStdString();
        EXPECT_EQ(each.sectionIdentifier(), std::optional<QString>(QStringLiteral("N1"))) << each.identifier().toStdString();
    }

    // Children: the new ones stamped with their paragraph, the dropped ones
    // marked deleted, and so are those of the removed paragraph.
    const std::optional<Tag> added = library.application.fetchTag(QStringLiteral("t2"));
    ASSERT_TRUE(added);
    EXPECT_EQ(added->parentIdentifier(), std::optional<QString>(QStringLiteral("p1")));
    EXPECT_EQ(added->sectionIdentifier(), std::optional<QString>(QStringLiteral("N1")));
    EXPECT_EQ(added->storeIdentifier(), std::optional<QString>(QStringLiteral("P")));
    EXPECT_EQ(library.application.fetchPerson(QStringLiteral("h2"))->parentIdentifier(), std::optional<QString>(QStringLiteral("p3")));
    EXPECT_TRUE(library.application.fetchTag(QStringLiteral("t1"))->markedDeleted());
    EXPECT_TRUE(library.application.fetchPerson(QStringLiteral("h1"))->markedDeleted());
    EXPECT_TRUE(library.application.fetchObject<Paragraph>(QStringLiteral("p2"))->markedDeleted());

    // Only what differs from the ancestor is written, all under the
    // writer's device, and announced once with every key.
    const QStringList keys = library.keysWrittenSince(before);
    EXPECT_TRUE(keys.contains(QStringLiteral("Section:N1:title")));
    EXPECT_FALSE(keys.contains(QStringLiteral("Section:N1:priority")));
    EXPECT_FALSE(keys.contains(QStringLiteral("Paragraph:p1:priority")));
    // As many records come from A-share as there are keys in all, so none of the save was written
    // under another device.
    EXPECT_EQ(library.application.fetchChangesForDeviceIdentifier(QStringLiteral("A-share"), before).size(), keys.size());
    // One announcement for the whole save: an observer does not get to see a note that is only
    // partly written.
    ASSERT_EQ(announced.size(), 1);
    QStringList announcedKeys = announced.first();
    announcedKeys.sort();
    // The announced list may name a key more than once. What has to agree with the store is the
    // set of keys.
    announcedKeys.removeDuplicates();
    EXPECT_EQ(announcedKeys, keys);
}

TEST(NoteWriterTests, AWriteFailingAtAnyRecordThrowsAndLeavesTheWholePreviousNote) {
    // A type of the test's own, unrelated to the store's errors. Catching it shows that the writer
    // passes the callback's exception on unchanged instead of wrapping it.
    struct Cancelled {};
    // Each row uses one of three ways to fail: a trigger in the file, a callback that throws, or a
    // change that is invalid from the start. The failing points are spread from the first record
    // to the last, since a rollback has more to undo the later the failure comes.
    const struct {
        const char *name;
        const char *failingKeys;                               // a write the store's file refuses
        int throwAfterRecords;                                 // the caller stops after so many (-1: never)
        std::function<void(NoteWriter::Change &)> breakChange; // a change the writer refuses
    } cases[] = {
        {"the note, written first", "Section:N1:*", -1, {}},
        {"a new paragraph, in the middle", "Paragraph:p3:*", -1, {}},
        {"a new child", "Person:h2:*", -1, {}},
        {"the dropped tag, marked last", "Tag:t1:markedDeleted", -1, {}},
        {"the caller stopping after the note", nullptr, 1, {}},
        {"the caller stopping after the tag sweep", nullptr, 7, {}},
        {"a paragraph identifier with \":\"", nullptr, -1,
         [](NoteWriter::Change &change) {
             // Renames p3 to "p:3". The colon separates the parts of a key, so such an identifier
             // would give keys of four parts instead of three, and the writer has to refuse it
             // with a StoreError.
             QList<Paragraph> paragraphs = change.note.paragraphs();
             paragraphs.last().setIdentifier(QStringLiteral("p:3"));
             change.note.setParagraphs(paragraphs);
             // The new identifier must be among the changed ones as well, so that the paragraph
             // counts as part of the edit.
             change.changedParagraphs.insert(QStringLiteral("p:3"));
         }},
    };
    for (const auto &c : cases) {
        NoteWriterLibrary library;
        const Section ancestor = noteWriterSeed(library.writer);
        const qint64 before = library.latestTimestamp();
        NoteWriter::Change change = noteWriterEdit(ancestor);
        if (c.breakChange)
            c.breakChange(change);
        // Set up only after the seed, whose own writes match patterns such as "Section:N1:*" and
        // would fail too.
        std::optional<NoteWriterFailingWrites> failing;
        if (c.failingKeys)
            failing.emplace(library.storeFolder, QString::fromLatin1(c.failingKeys));

        int records = 0;
        const auto recordWritten = [&] {
            // Counts up before comparing: with 7, six calls return and the seventh throws. With -1
            // the count never matches and the callback only counts.
            if (++records == c.throwAfterRecords)
                throw Cancelled();
        };
        // The expected error type depends on the kind of row: the store's error for a refused
        // write, the callback's own for a stop, and StoreError for an invalid change.
        if (c.failingKeys)
            EXPECT_THROW(NoteWriter::writeNote(library.writer, change, recordWritten), orvex::ChangeLogStoreError) << c.name;
        else if (c.throwAfterRecords >= 0)
            EXPECT_THROW(NoteWriter::writeNote(library.writer, change, recordWritten), Cancelled) << c.name;
        else
            EXPECT_THROW(NoteWriter::writeNote(library.writer, change, recordWritten), StoreError) << c.name;
        // Drops the trigger here, as the retry below has to be able to write the same keys.
        failing.reset();

        EXPECT_EQ(library.keysWrittenSince(before), QStringList()) << c.name << ": nothing of the note is written";
        const std::optional<Section> note = library.application.fetchSection(QStringLiteral("N1"));
        ASSERT_TRUE(note) << c.name;
        EXPECT_EQ(note->title(), QStringLiteral("Groceries")) << c.name;
        EXPECT_EQ(noteWriterTexts(library.application.fetchParagraphs(*note)),
                  (QStringList{QStringLiteral("p1=First line"), QStringLiteral("p2=Second line")}))
            << c.name;

        // The same store object writes the note once the store takes it.
        if (!c.breakChange) {
            // Builds a fresh change from the same ancestor, because writeNote alters the change it
            // is given. Success here shows that the failed save left the writer's store usable.
            NoteWriter::Change retry = noteWriterEdit(ancestor);
            NoteWriter::writeNote(library.writer, retry);
            EXPECT_EQ(library.application.fetchSection(QStringLiteral("N1"))->title(), QStringLiteral("Renamed")) << c.name;
        }
    }
}

TEST(NoteWriterTests, EntriesOfOneSaveShareOneTimestampAndTheLaterEntryOfAKeyWins) {
    NoteWriterLibrary library;
    // The title of S1 comes twice, first as "first" and then as "last", with an entry for another
    // object between them. The later value must win although the two entries are not neighbours.
    const qint64 timestamp = NoteWriter::writeEntries(
        library.writer, {{QStringLiteral("Section"), QStringLiteral("S1"),
                          QVariantMap{{QStringLiteral("title"), QStringLiteral("first")}, {QStringLiteral("templateName"), QVariant()}}},
                         {QStringLiteral("Paragraph"), QStringLiteral("p1"), QVariantMap{{QStringLiteral("priority"), 2.0}}},
                         {QStringLiteral("Section"), QStringLiteral("S1"), QVariantMap{{QStringLiteral("title"), QStringLiteral("last")}}}});
    // A real save has a timestamp above 0, because 0 is the answer for having nothing to write.
    ASSERT_GT(timestamp, 0);
    const QList<orvex::ChangeRecord> records = library.application.fetchChangesForDeviceIdentifier(QStringLiteral("A-share"), 0);
    // Without this check the loop below would pass even if no record had been found.
    ASSERT_FALSE(records.isEmpty());
    for (const orvex::ChangeRecord &record : records)
        EXPECT_EQ(record.timestamp(), timestamp) << record.key().toStdString();
    EXPECT_EQ(library.application.fetchSection(QStringLiteral("S1"))->title(), QStringLiteral("last"));
    // A null value still leaves a record for its key, so a cleared property can be told from one
    // that was never written.
    const QList<orvex::ChangeRecord> template_ = library.application.allChanges(QStringLiteral("Section:S1:templateName"));
    ASSERT_EQ(template_.size(), 1);
    EXPECT_FALSE(template_.first().hasPropertyList()) << "nil is written as no value";

    EXPECT_EQ(NoteWriter::writeEntries(library.writer, {}), 0) << "nothing to write";
}

TEST(NoteWriterTests, ANewNoteIsAddedWholeWithItsRecordsOrNotAtAll) {
    const struct {
        const char *name;
        const char *failingKeys;
    } cases[] = {
        {"written", nullptr},
        {"failing at the template's tag", "Tag:t1:*"},
    };
    for (const auto &c : cases) {
        NoteWriterLibrary library;
        Document project;
        project.setIdentifier(QStringLiteral("P"));
        project.setTitle(QStringLiteral("Home"));
        NoteWriter::addProject(library.writer, project);
        // N0 goes straight to the store and is not put into the project object here. Finding it in
        // project.sections() after addNote means that the call also brings in the notes the store
        // already holds.
        Section existing = storetests::section(QStringLiteral("N0"), QStringLiteral("Existing"), 0);
        library.writer.save(existing);
        // Taken after the project and N0 are saved, so only what addNote writes counts below.
        const qint64 before = library.latestTimestamp();
        std::optional<NoteWriterFailingWrites> failing;
        if (c.failingKeys)
            failing.emplace(library.storeFolder, QString::fromLatin1(c.failingKeys));

        // A note made from a template brings its paragraphs' records.
        Section made = noteWriterStoredNote();
        made.setIdentifier(QStringLiteral("N1"));
        // The trigger fails at a tag inside a paragraph. The note's other records must not stay
        // behind, as the check for an empty key list shows.
        if (c.failingKeys) {
            EXPECT_THROW(NoteWriter::addNote(library.writer, project, made), orvex::ChangeLogStoreError) << c.name;
            failing.reset();
            EXPECT_EQ(library.keysWrittenSince(before), QStringList()) << c.name << ": nothing of the note is written";
            // The expectations below describe a written note, so the failing case ends here.
            continue;
        }
        NoteWriter::addNote(library.writer, project, made);

        QStringList inProject;
        for (const Section &each : project.sections())
            inProject.append(each.identifier());
        // The order of the sections is not part of what is tested.
        inProject.sort();
        EXPECT_EQ(inProject, (QStringList{QStringLiteral("N0"), QStringLiteral("N1")})) << c.name;
        EXPECT_EQ(library.application.fetchDocument()->title(), QStringLiteral("Home")) << c.name;
        const std::optional<Section> note = library.application.fetchSection(QStringLiteral("N1"));
        ASSERT_TRUE(note) << c.name;
        EXPECT_EQ(noteWriterTexts(library.application.fetchParagraphs(*note)),
                  (QStringList{QStringLiteral("p1=First line"), QStringLiteral("p2=Second line")}))
            << c.name;
        EXPECT_EQ(library.application.fetchTag(QStringLiteral("t1"))->name(), QStringLiteral("home")) << c.name;
        EXPECT_EQ(library.application.fetchPerson(QStringLiteral("h1"))->alias(), QStringLiteral("Ann")) << c.name;
        const QStringList keys = library.keysWrittenSince(before);
        EXPECT_FALSE(std::any_of(keys.cbegin(), keys.cend(), [](const QString &key) { return key.startsWith(QStringLiteral("Section:N0:")); }))
            << c.name << ": a note the project held unchanged is not written again";
    }
}

TEST(NoteWriterTests, ARemovedNoteGoesWithItsParagraphsOrNotAtAll) {
    const struct {
        const char *name;
        const char *failingKeys;
    } cases[] = {
        {"removed", nullptr},
        {"failing at the note, marked last", "Section:N1:markedDeleted"},
    };
    for (const auto &c : cases) {
        NoteWriterLibrary library;
        noteWriterSeed(library.writer);
        // Goes in after the seed, so only the removal can run into it.
        std::optional<NoteWriterFailingWrites> failing;
        if (c.failingKeys)
            failing.emplace(library.storeFolder, QString::fromLatin1(c.failingKeys));
        if (c.failingKeys)
            EXPECT_THROW(NoteWriter::removeNote(library.writer, QStringLiteral("N1")), orvex::ChangeLogStoreError) << c.name;
        else
            NoteWriter::removeNote(library.writer, QStringLiteral("N1"));
        failing.reset();

        // One flag serves the note and both paragraphs, so they must all be marked or all be
        // unmarked. When the note's own mark fails, marks already set on p1 and p2 have to be
        // undone. Removing marks records instead of erasing them, which is why the objects can
        // still be fetched.
        const bool removed = !c.failingKeys;
        EXPECT_EQ(library.application.fetchSection(QStringLiteral("N1"))->markedDeleted(), removed) << c.name;
        for (const char *identifier : {"p1", "p2"})
            EXPECT_EQ(library.application.fetchObject<Paragraph>(QString::fromLatin1(identifier))->markedDeleted(), removed)
                << c.name << ' ' << identifier;
    }
    // Removing an unknown note must not create one: a deletion mark written for N1 would make the
    // store hold a note it never had.
    NoteWriterLibrary empty;
    EXPECT_NO_THROW(NoteWriter::removeNote(empty.writer, QStringLiteral("N1"))) << "a note the store never held";
    EXPECT_FALSE(empty.application.fetchSection(QStringLiteral("N1")));
}
