/*
 * Wraps another note store and passes its calls straight through, except that save throws while a
 * shared switch is on. A test gives the wrapper to the code under test, turns failSaves on and
 * triggers a write: the edits still reach the wrapped store, but the step that would save them
 * fails. Since hasChanges and discardChanges go to that same store, the test can then see whether
 * the edits were left pending or thrown away.
 */
#pragma once
// The library's notes as the calendar manager sees them, with saves that
// fail on demand, for the tests of what a failed write leaves behind.
#include <atomic>
#include <memory>
#include "LibraryManager/Components/CalendarManager/CalendarNoteStore.h"
#include "Models/Document.h"
#include "Models/Paragraph.h"
#include "Models/Section.h"
#include "Models/Tag.h"
#include "Platform/Core/Error.h"

namespace calendarmanagertests {

class FailingSaveNotes : public ondrix::CalendarNoteStore {
public:
    // Takes sole ownership of the wrapped store, which must not be null: the forwarding methods
    // use it without a check.
    explicit FailingSaveNotes(std::unique_ptr<CalendarNoteStore> inner) : m_inner(std::move(inner)) {}
    QList<ondrix::Section> sectionsLinkedToEvents(platform::Date start, platform::Date end) override {
        return m_inner->sectionsLinkedToEvents(start, end);
    }
    QList<ondrix::Section> sectionsLinkedTo(const ondrix::CalendarManagerEvent &event) override {
        return m_inner->sectionsLinkedTo(event);
    }
    QHash<QString, ondrix::Document> documents(const QStringList &identifiers) override {
        return m_inner->documents(identifiers);
    }
    std::optional<ondrix::Section> previousOccurrenceSection(const QString &series, platform::Date before) override {
        return m_inner->previousOccurrenceSection(series, before);
    }
    QList<ondrix::Tag> reminderTagsBetween(platform::Date start, platform::Date end) override {
        return m_inner->reminderTagsBetween(start, end);
    }
    QList<ondrix::Tag> reminderTagsFor(const ondrix::CalendarManagerReminder &reminder) override {
        return m_inner->reminderTagsFor(reminder);
    }
    QHash<QString, ondrix::Paragraph> paragraphs(const QStringList &identifiers) override {
        return m_inner->paragraphs(identifiers);
    }
    std::optional<ondrix::Paragraph> paragraphOf(const ondrix::Tag &tag) override { return m_inner->paragraphOf(tag); }
    void writeTag(const ondrix::Tag &tag) override { m_inner->writeTag(tag); }
    void deleteTag(const ondrix::Tag &tag) override { m_inner->deleteTag(tag); }
    void writeParagraph(const ondrix::Paragraph &paragraph) override { m_inner->writeParagraph(paragraph); }
    QList<QVariantMap> legacyCalendarDictionaries() override { return m_inner->legacyCalendarDictionaries(); }
    QList<QVariantMap> legacyEventDictionaries() override { return m_inner->legacyEventDictionaries(); }
    QList<ondrix::Section> sectionsLinkedToAnyEvent() override { return m_inner->sectionsLinkedToAnyEvent(); }
    void writeSection(const ondrix::Section &section) override { m_inner->writeSection(section); }
    void deleteSection(const ondrix::Section &section) override { m_inner->deleteSection(section); }
    void deleteLegacyEvents(const QStringList &identifiers) override { m_inner->deleteLegacyEvents(identifiers); }
    void writeDocument(const ondrix::Document &document) override { m_inner->writeDocument(document); }
    void save(const std::shared_ptr<const void> &source) override {
        // The throw comes before the inner store is called, so a failed save changes nothing there
        // and leaves pending edits for a later save or discardChanges.
        if (failSaves)
            throw platform::Error(QStringLiteral("Test"), 1, QStringLiteral("the disk is full"));
        m_inner->save(source);
    }
    bool hasChanges() override { return m_inner->hasChanges(); }
    void discardChanges() override { m_inner->discardChanges(); }

    // Static, so a test can flip it without holding a pointer to the wrapper. It acts on all
    // wrappers in the process and keeps its value between tests, so a test that sets it has to set
    // it back to false. Atomic, so one thread may flip it while another is in save.
    static inline std::atomic<bool> failSaves{false};

private:
    std::unique_ptr<CalendarNoteStore> m_inner;
};

} // namespace calendarmanagertests
