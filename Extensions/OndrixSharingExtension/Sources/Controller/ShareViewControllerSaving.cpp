#include "Sources/Controller/ShareViewController.h"

#include <QSet>
#include "Controllers/SectionList/SectionController.h"
#include "LibraryManager/Components/BucketManager/Store.h"
#include "LibraryManager/Extension.h"
#include "LibraryManager/LibraryManager.h"
#include "LibraryManager/Preferences/Preferences.h"
#include "Models/Attachment.h"
#include "Models/Paragraph.h"
#include "Models/Person.h"
#include "Models/Tag.h"
#include "OrvexFoundation/Logging/Logger.h"
#include "OrvexFoundation/Text/Localization.h"
#include "Platform/Dates/Date.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Extensions/ExtensionContext.h"
#include "Platform/Notifications/DistributedNotificationCenter.h"
#include "Sources/Controller/AlertPresenter.h"
#include "Sources/Controller/ShareViewPort.h"
#include "Sources/LinkMetadata/LinkMetadataFetcher.h"
#include "Editing/SectionTextViewEditor.h"
#include "TextTransformation/Transformers/TransformContext.h"

namespace ondrix {

namespace {

/// At most this many notes are listed as recently edited.
constexpr qsizetype shareRecentlyEditedLimit = 15;

/// Writes each child (tag, person or attachment) of a written paragraph
/// against the version the store holds.
template <typename Child, typename Fetch>
void shareSaveChildren(Store &store, const QList<Child> &children, const Section &note, const Paragraph &paragraph,
                       QSet<QString> &saved, Fetch fetch) {
    for (Child child : children) {
        saved.insert(child.identifier());
        child.setStoreIdentifier(store.identifier());
        child.setSectionIdentifier(note.identifier());
        child.setParentIdentifier(paragraph.identifier());
        const std::optional<Child> stored = fetch(child.identifier());
        store.save(child, stored);
    }
}

/// Marks deleted the children of touched paragraphs that the note no longer holds.
template <typename Child>
void shareSweepChildren(Store &store, const QHash<QString, Child> &candidates, const QSet<QString> &saved) {
    QStringList gone;
    for (auto entry = candidates.cbegin(); entry != candidates.cend(); ++entry)
        if (!saved.contains(entry.key()))
            gone.append(entry.key());
    store.deleteObjects<Child>(gone, false);
}

Store::RecordFilter shareLiveChildOf(const QSet<QString> &paragraphs) {
    return [paragraphs](const QVariantMap &record) {
        return !record.value(QStringLiteral("markedDeleted")).toBool() &&
               paragraphs.contains(record.value(QStringLiteral("parentIdentifier")).toString());
    };
}

} // namespace

ShareViewController::SaveOutcome ShareViewController::save(const Document &document) {
    const std::shared_ptr<Store> store = openStore(document.identifier(), "save(_:)");
    if (!store)
        return SaveOutcome::failed;
    // The store is closed on every way out of here, also when a write fails.
    struct StoreCloser {
        Store &store;
        ~StoreCloser() { store.tearDownNow(); }
    } closer{*store};

    const std::shared_ptr<SectionController> sectionController = shownSectionController();
    if (!sectionController) {
        orvex::Log().error([&] {
            return QStringLiteral("Failed to load store from ") + m_currentDestination->debugDescription() +
                   QStringLiteral(" for insertion of content. (save(_:))");
        });
        return SaveOutcome::failed;
    }
    sectionController->refreshTextView(std::make_shared<TransformContext>());
    const std::optional<Section> ancestor = sectionController->ancestorSection();
    const std::optional<Section> viewSection = sectionController->viewSection();
    if (!ancestor || !viewSection) {
        orvex::Log().error([] { return QStringLiteral("Failed to load sections from UI (save(_:))"); });
        return SaveOutcome::failed;
    }
    Section note = viewSection->removingTemporaryAttributes();
    orvex::Log().trace([&] { return QStringLiteral("ancestor: ") + ancestor->debugDescription(); });
    orvex::Log().trace([&] { return QStringLiteral("viewSection: ") + note.debugDescription(); });

    const bool isNew = m_currentNoteIsNew;
    QSet<QString> changedParagraphs = sectionController->changedParagraphIdentifiers();
    note.setType(m_parts.port->dotButtonIsOn() ? SectionType::onTheOndrix : SectionType::regular);
    note.setTitle(m_titleTextViewController->title());
    note.setStoreIdentifier(store->identifier());
    if (!isNew && note.type() == ancestor->type() && note.title() == ancestor->title() && changedParagraphs.isEmpty())
        return SaveOutcome::unchanged;

    try {
        note.setEditedDate(platform::Date::now());
        store->save(note, isNew ? std::nullopt : ancestor);

        QHash<QString, Paragraph> ancestorParagraphs;
        for (const Paragraph &paragraph : ancestor->paragraphs())
            if (!ancestorParagraphs.contains(paragraph.identifier()))
                ancestorParagraphs.insert(paragraph.identifier(), paragraph);

        QSet<QString> savedParagraphs, savedTags, savedPeople, savedAttachments;
        for (Paragraph paragraph : note.paragraphs()) {
            if (!changedParagraphs.remove(paragraph.identifier()))
                continue;
            savedParagraphs.insert(paragraph.identifier());
            paragraph.setStoreIdentifier(store->identifier());
            paragraph.setSectionIdentifier(note.identifier());
            const auto found = ancestorParagraphs.constFind(paragraph.identifier());
            store->save(paragraph, found != ancestorParagraphs.cend() ? std::optional<Paragraph>(*found) : std::nullopt);
            shareSaveChildren(*store, paragraph.tags(), note, paragraph, savedTags,
                              [&](const QString &id) { return store->fetchTag(id); });
            shareSaveChildren(*store, paragraph.people(), note, paragraph, savedPeople,
                              [&](const QString &id) { return store->fetchPerson(id); });
            shareSaveChildren(*store, paragraph.attachments(), note, paragraph, savedAttachments,
                              [&](const QString &id) { return store->fetchAttachment(id); });
        }

        QStringList removedParagraphs;
        for (const Paragraph &paragraph : ancestor->paragraphs())
            if (changedParagraphs.contains(paragraph.identifier()) && !removedParagraphs.contains(paragraph.identifier()))
                removedParagraphs.append(paragraph.identifier());
        store->deleteObjects<Paragraph>(removedParagraphs, false);

        QSet<QString> touched = savedParagraphs;
        touched.unite(QSet<QString>(removedParagraphs.cbegin(), removedParagraphs.cend()));
        shareSweepChildren(*store, store->fetchTags(shareLiveChildOf(touched)), savedTags);
        shareSweepChildren(*store, store->fetchPeople(shareLiveChildOf(touched)), savedPeople);
        shareSweepChildren(*store, store->fetchAttachments(shareLiveChildOf(touched)), savedAttachments);
    } catch (...) {
        orvex::Log().error([] { return QStringLiteral("Failed to write the note into its store (save(_:))"); });
        return SaveOutcome::failed;
    }
    store->tearDownNow();
    m_currentNoteIsNew = false;

    markStoreAsAltered(*store);
    addToRecentlyEditedSections(note);
    if (m_state == State::dirty)
        setState(State::saved);
    platform::DistributedNotificationCenter::defaultCenter().post(madeLocalChangeNotificationName(), store->identifier());
    return SaveOutcome::saved;
}

void ShareViewController::markStoreAsAltered(const Store &store) {
    const std::shared_ptr<LibraryManager> manager = sharedLibraryManager();
    if (!manager)
        return;
    // The one writer of the hand-over list: the main application forms the
    // same key with the same function and takes entries out atomically.
    Extension::noteAlteredStore(store.identifier(), manager->privateRoot());
}

void ShareViewController::addToRecentlyEditedSections(const Section &section) {
    // Read, change and write under the suite's lock, so that an entry the
    // main application writes meanwhile is not lost.
    platform::UserDefaults suite(Preferences::sharedSuiteName());
    suite.modifyAtomically(recentlyEditedSectionsKey(), [&](const QVariant &current) -> QVariant {
        QVariantList entries{section.propertyDictionaryExcludingChildren()};
        if (current.typeId() == QMetaType::QVariantList) {
            for (const QVariant &entry : current.toList()) {
                if (entries.size() >= shareRecentlyEditedLimit)
                    break;
                if (entry.typeId() != QMetaType::QVariantMap)
                    continue;
                const Section listed = Section::withPropertyDictionary(entry.toMap());
                if (listed.identifier() != section.identifier())
                    entries.append(listed.propertyDictionaryExcludingChildren());
            }
        }
        return entries;
    });
}

void ShareViewController::showAlert(const QString &message, const QString &information) {
    m_parts.alerts->runModal({message, information, {orvex::localized(QStringLiteral("alert.okButton"))}});
}

// -- Finishing -----------------------------------------------------------

void ShareViewController::done() {
    m_parts.port->endEditing();
    // On a failed save the window stays open, so the user can try again or
    // cancel knowingly.
    if (!saveCurrentNoteOrWarn())
        return;
    cancel();
}

void ShareViewController::cancel() {
    Preferences::set(true, PreferenceKey(exitedNormallyLastRunKey()));
    Preferences::synchronize();
    if (m_linkMetadataProvider)
        m_linkMetadataProvider->cancel();
    if (m_parts.extensionContext)
        m_parts.extensionContext->completeRequest({}, {});
}

bool ShareViewController::saveCurrentNoteOrWarn() {
    if (!m_currentDestination || save(m_currentDestination->document()) != SaveOutcome::failed)
        return true;
    // The edits are still only here: say so.
    showAlert(orvex::localized(QStringLiteral("sharingextension.saveFailedMessage")),
              orvex::localized(QStringLiteral("sharingextension.saveFailedInformation")));
    return false;
}

void ShareViewController::askToSaveEdits(const std::function<void()> &then) {
    const int answer = m_parts.alerts->runModal(
        {orvex::localized(QStringLiteral("sharingextension.askToSaveEditsMessage"),
                          QVariantList{m_titleTextViewController->title()}),
         orvex::localized(QStringLiteral("sharingextension.askToSaveEditsInformation")),
         {orvex::localized(QStringLiteral("sharingextension.saveEditsButton")),
          orvex::localized(QStringLiteral("alert.cancelButton")),
          orvex::localized(QStringLiteral("sharingextension.discardEditsButton"))}});
    if (answer == 0) {
        if (!saveCurrentNoteOrWarn())
            return;
    } else if (answer != 2) {
        return;
    }
    setState(State::saved);
    if (then)
        then();
}

} // namespace ondrix
