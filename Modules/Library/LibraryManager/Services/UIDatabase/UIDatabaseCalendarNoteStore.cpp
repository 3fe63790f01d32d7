// The UI database as the calendar manager's view of the library's notes.
#include "LibraryManager/Components/CalendarManager/CalendarNoteStore.h"
#include "LibraryManager/LibraryManager.h"
#include "LibraryManager/Services/UIDatabase/SaveContext.h"
#include "LibraryManager/Services/UIDatabase/UIDatabase.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseModel.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseChildQueries.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseDocumentQueries.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseParagraphQueries.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseDocumentWriting.h"
#include "Models/Document.h"
#include "Models/DocumentParts.h"
#include "Models/Paragraph.h"
#include "Models/Tag.h"
#include "Models/Section.h"
#include "OrvexFoundation/ObjectStore/ManagedObjectContext.h"

namespace ondrix {

namespace {

// Serves calendar code by forwarding each request to the UI database's query and write functions,
// or to the database's managed object context. Reads name the document parts they need, so the
// values come back with those parts requested. Edits and removals work on the same shared context,
// which save then asks the database to store and discardChanges resets, so a caller makes its
// changes first and ends with one of the two. A static initializer at the end registers the
// factory through which a library's database becomes such a store.
class UIDatabaseCalendarNoteStore final : public CalendarNoteStore {
public:
    explicit UIDatabaseCalendarNoteStore(std::shared_ptr<UIDatabase> database) : m_database(std::move(database)) {}

    QList<Section> sectionsLinkedToEvents(platform::Date start, platform::Date end) override {
        return sections(*m_database, predicateForSections(start, end, true), defaultDateSortDescriptorsForSections(), 0,
                        DocumentParts::sections);
    }
    QList<Section> sectionsLinkedTo(const CalendarManagerEvent &event) override {
        // The ondrix:: prefix is required: inside the class the member of the same name hides the
        // free function, and an unqualified call would not find it.
        return ondrix::sectionsLinkedTo(*m_database, event, DocumentParts::sections);
    }
    QHash<QString, Document> documents(const QStringList &identifiers) override {
        return ondrix::documents(*m_database, identifiers, DocumentParts::document | DocumentParts::sections);
    }
    std::optional<Section> previousOccurrenceSection(const QString &seriesIdentifier, platform::Date before) override {
        // Sections are matched by the beginning of their event identifier, so every identifier
        // that starts with the series identifier counts. The newest start date comes first and one
        // result is taken. With sections on 1, 5 and 9 March and a limit of 9 March, the strict
        // comparison drops the 9th and the 5th is returned.
        const QList<Section> found = sections(
            *m_database,
            orvex::Predicate::withFormat(QStringLiteral("%K BEGINSWITH %@ && %K < %@"),
                                         {QStringLiteral("eventIdentifier"), seriesIdentifier,
                                          QStringLiteral("startDate"), before.toQDateTime()}),
            {orvex::SortDescriptor{QStringLiteral("startDate"), false}}, 1, DocumentParts::sections);
        return found.isEmpty() ? std::nullopt : std::optional<Section>(found.first());
    }
    QList<Tag> reminderTagsBetween(platform::Date start, platform::Date end) override {
        return ondrix::reminderTagsBetween(*m_database, start, end);
    }
    QList<Tag> reminderTagsFor(const CalendarManagerReminder &reminder) override {
        return ondrix::reminderTagsFor(*m_database, reminder);
    }
    QHash<QString, Paragraph> paragraphs(const QStringList &identifiers) override {
        return ondrix::paragraphs(*m_database, identifiers, DocumentParts::paragraphs);
    }
    std::optional<Paragraph> paragraphOf(const Tag &tag) override {
        return ondrix::paragraphOf(*m_database, tag, DocumentParts::paragraphs);
    }
    void writeTag(const Tag &tag) override { ondrix::update(*m_database, tag); }
    void deleteTag(const Tag &tag) override {
        context().performAndWait([&] { deleteValue(*m_database, tag); });
    }
    void writeParagraph(const Paragraph &paragraph) override {
        context().performAndWait([&] { ondrix::update(*m_database, paragraph); });
    }
    QList<QVariantMap> legacyCalendarDictionaries() override {
        // No predicate, order or limit is given, so all stored calendars come back, as plain
        // dictionaries and in no promised order.
        return context().performAndWait(
            [&] { return m_database->propertyDictionaries(UIDatabaseModel::calendar, nullptr, {}, 0); });
    }
    QList<QVariantMap> legacyEventDictionaries() override {
        return context().performAndWait(
            [&] { return m_database->propertyDictionaries(UIDatabaseModel::calendarEvent, nullptr, {}, 0); });
    }
    QList<Section> sectionsLinkedToAnyEvent() override {
        // Sections without an event identifier hold nil there, so this test alone separates linked
        // from unlinked ones, whatever their dates.
        return sections(*m_database,
                        orvex::Predicate::withFormat(QStringLiteral("%K != nil"), {QStringLiteral("eventIdentifier")}),
                        {}, 0, DocumentParts::sections);
    }
    void writeSection(const Section &section) override {
        context().performAndWait([&] { ondrix::update(*m_database, section); });
    }
    void deleteSection(const Section &section) override {
        context().performAndWait([&] { deleteValue(*m_database, section); });
    }
    void deleteLegacyEvents(const QStringList &identifiers) override {
        // This perform lets an error from the deletion reach the caller, who must be ready for it.
        m_database->performAndWaitThrowingError([&] { m_database->deleteCalendarEventObjects(identifiers); });
    }
    void writeDocument(const Document &document) override {
        context().performAndWait([&] {
            // The properties are passed without children because the sections travel as a separate
            // argument.
            insertDocument(*m_database, document, document.propertyDictionaryExcludingChildren(), document.sections());
        });
    }
    void save(const std::shared_ptr<const void> &source) override {
        context().performAndWait([&] { m_database->performSave(SaveContext(source, {}, ContextFlags())); });
    }
    bool hasChanges() override {
        return context().performAndWait([&] { return context().hasChanges(); });
    }
    void discardChanges() override {
        // The context belongs to the database and is shared with its other users, so a reset also
        // drops unsaved changes that they made.
        context().performAndWait([&] { context().reset(); });
    }

private:
    // Fetched from the database on each use rather than kept, so the store never holds a context
    // of its own. The database must have a context by then.
    orvex::ManagedObjectContext &context() const { return *m_database->managedObjectContext(); }

    // Shared ownership keeps the database alive for as long as this store exists. It must not be
    // null, which the factory checks before constructing one.
    std::shared_ptr<UIDatabase> m_database;
};

// The value itself carries no information; its initializer runs during static initialization for
// the side effect of setting the factory.
const bool calendarNoteStoreRegistered = [] {
    CalendarNoteStore::setFactory([](LibraryManager &library) -> std::unique_ptr<CalendarNoteStore> {
        std::shared_ptr<UIDatabase> database = library.uiDatabase();
        // A library without a UI database gets a null store, so users of the factory have to
        // handle that result.
        if (!database)
            return nullptr;
        return std::make_unique<UIDatabaseCalendarNoteStore>(std::move(database));
    });
    return true;
}();

} // namespace

} // namespace ondrix
