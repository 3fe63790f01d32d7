#include "Sources/Controller/ShareNoteWrite.h"

#include <QHash>
#include "LibraryManager/Components/BucketManager/Store.h"
#include "Models/Attachment.h"
#include "Models/Paragraph.h"
#include "Models/Person.h"
#include "Models/Tag.h"
#include "Platform/Dates/Date.h"

namespace ondrix {

namespace {

/// Thrown inside the batch to roll it back when a cancel was asked for.
struct ShareNoteWriteCancelled {};

/// Writes each child (tag, person or attachment) of a written paragraph
/// against the version the store holds.
template <typename Child, typename Fetch, typename Step>
void noteWriteChildren(Store &store, const QList<Child> &children, const Section &note, const Paragraph &paragraph,
                       QSet<QString> &saved, Fetch fetch, Step step) {
    for (Child child : children) {
        saved.insert(child.identifier());
        child.setStoreIdentifier(store.identifier());
        child.setSectionIdentifier(note.identifier());
        child.setParentIdentifier(paragraph.identifier());
        const std::optional<Child> stored = fetch(child.identifier());
        store.save(child, stored);
        step();
    }
}

/// Marks deleted the children of touched paragraphs that the note no longer holds.
template <typename Child>
void noteWriteSweep(Store &store, const QHash<QString, Child> &candidates, const QSet<QString> &saved) {
    QStringList gone;
    for (auto entry = candidates.cbegin(); entry != candidates.cend(); ++entry)
        if (!saved.contains(entry.key()))
            gone.append(entry.key());
    store.deleteObjects<Child>(gone, false);
}

Store::RecordFilter noteWriteLiveChildOf(const QSet<QString> &paragraphs) {
    return [paragraphs](const QVariantMap &record) {
        return !record.value(QStringLiteral("markedDeleted")).toBool() &&
               paragraphs.contains(record.value(QStringLiteral("parentIdentifier")).toString());
    };
}

} // namespace

ShareNoteWrite::ShareNoteWrite(std::shared_ptr<Store> store, Plan plan)
    : m_store(std::move(store)), m_plan(std::move(plan)) {
    // The note, each changed paragraph with its children, the deletion of
    // removed paragraphs and the three sweeps of children.
    m_recordCount = 1 + 1 + 3;
    for (const Paragraph &paragraph : m_plan.note.paragraphs())
        if (m_plan.changedParagraphs.contains(paragraph.identifier()))
            m_recordCount += 1 + paragraph.tags().size() + paragraph.people().size() + paragraph.attachments().size();
}

ShareNoteWrite::~ShareNoteWrite() = default;

void ShareNoteWrite::stepDone(const std::function<void()> &progressed) {
    m_written.fetch_add(1);
    if (progressed)
        progressed();
    if (m_cancelRequested.load())
        throw ShareNoteWriteCancelled();
}

ShareNoteWrite::Outcome ShareNoteWrite::run(const std::function<void()> &progressed) {
    Outcome outcome = Outcome::failed;
    QString failure;
    try {
        if (m_cancelRequested.load())
            throw ShareNoteWriteCancelled();
        m_store->performBatch([&] { writeRecords(progressed); });
        outcome = Outcome::written;
    } catch (const ShareNoteWriteCancelled &) {
        outcome = Outcome::cancelled;
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
    } catch (...) {
        failure = QStringLiteral("unknown error");
    }
    // The store is closed on every way out, also when a write failed.
    try {
        m_store->tearDownNow();
    } catch (...) {
    }
    {
        const std::lock_guard lock(m_mutex);
        m_failure = failure;
        m_outcome.store(outcome);
        m_finished.store(true);
    }
    m_finishedCondition.notify_all();
    return outcome;
}

void ShareNoteWrite::waitUntilFinished() {
    std::unique_lock lock(m_mutex);
    m_finishedCondition.wait(lock, [&] { return m_finished.load(); });
}

QString ShareNoteWrite::failure() const {
    const std::lock_guard lock(m_mutex);
    return m_failure;
}

void ShareNoteWrite::writeRecords(const std::function<void()> &progressed) {
    Store &store = *m_store;
    Section &note = m_plan.note;
    const Section &ancestor = m_plan.ancestor;
    QSet<QString> changedParagraphs = m_plan.changedParagraphs;
    const auto step = [&] { stepDone(progressed); };

    note.setEditedDate(platform::Date::now());
    store.save(note, m_plan.isNew ? std::nullopt : std::optional<Section>(ancestor));
    step();

    QHash<QString, Paragraph> ancestorParagraphs;
    for (const Paragraph &paragraph : ancestor.paragraphs())
        if (!ancestorParagraphs.contains(paragraph.identifier()))
            ancestorParagraphs.insert(paragraph.identifier(), paragraph);

    QSet<QString> savedParagraphs, savedTags, savedPeople, savedAttachments;
    for (Paragraph paragraph : note.paragraphs()) {
        if (!changedParagraphs.remove(paragraph.identifier()))
            continue;
        savedParagraphs.insert(paragraph.identifier());
        paragraph.setStoreIdentifier(store.identifier());
        paragraph.setSectionIdentifier(note.identifier());
        const auto found = ancestorParagraphs.constFind(paragraph.identifier());
        store.save(paragraph, found != ancestorParagraphs.cend() ? std::optional<Paragraph>(*found) : std::nullopt);
        step();
        noteWriteChildren(store, paragraph.tags(), note, paragraph, savedTags,
                          [&](const QString &id) { return store.fetchTag(id); }, step);
        noteWriteChildren(store, paragraph.people(), note, paragraph, savedPeople,
                          [&](const QString &id) { return store.fetchPerson(id); }, step);
        noteWriteChildren(store, paragraph.attachments(), note, paragraph, savedAttachments,
                          [&](const QString &id) { return store.fetchAttachment(id); }, step);
    }

    QStringList removedParagraphs;
    for (const Paragraph &paragraph : ancestor.paragraphs())
        if (changedParagraphs.contains(paragraph.identifier()) && !removedParagraphs.contains(paragraph.identifier()))
            removedParagraphs.append(paragraph.identifier());
    store.deleteObjects<Paragraph>(removedParagraphs, false);
    step();

    QSet<QString> touched = savedParagraphs;
    touched.unite(QSet<QString>(removedParagraphs.cbegin(), removedParagraphs.cend()));
    noteWriteSweep(store, store.fetchTags(noteWriteLiveChildOf(touched)), savedTags);
    step();
    noteWriteSweep(store, store.fetchPeople(noteWriteLiveChildOf(touched)), savedPeople);
    step();
    noteWriteSweep(store, store.fetchAttachments(noteWriteLiveChildOf(touched)), savedAttachments);
    step();
}

} // namespace ondrix
