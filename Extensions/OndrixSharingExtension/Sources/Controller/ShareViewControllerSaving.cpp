#include "Sources/Controller/ShareViewController.h"

#include <QSet>
#include <algorithm>
#include <utility>
#include "Controllers/SectionList/SectionController.h"
#include "LibraryManager/Components/BucketManager/Store.h"
#include "LibraryManager/Extension.h"
#include "LibraryManager/LibraryManager.h"
#include "LibraryManager/Preferences/Preferences.h"
#include "OrvexFoundation/Logging/Logger.h"
#include "OrvexFoundation/Text/Localization.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Extensions/ExtensionContext.h"
#include "Platform/Notifications/DistributedNotificationCenter.h"
#include "Sources/Controller/AlertPresenter.h"
#include "Sources/Controller/ShareNoteWrite.h"
#include "Sources/Controller/ShareViewPort.h"
#include "Sources/LinkMetadata/LinkMetadataFetcher.h"
#include "Editing/SectionTextViewEditor.h"
#include "TextTransformation/Transformers/TransformContext.h"

namespace ondrix {

namespace {

/// At most this many notes are listed as recently edited.
constexpr qsizetype shareRecentlyEditedLimit = 15;

} // namespace

std::shared_ptr<ShareNoteWrite> ShareViewController::prepareSave(const Document &document, SaveOutcome &outcome) {
    outcome = SaveOutcome::failed;
    const std::shared_ptr<Store> store = openStore(document.identifier(), "save(_:)");
    if (!store)
        return nullptr;
    // The store stays closed until the records are written.
    store->tearDownNow();

    const std::shared_ptr<SectionController> sectionController = shownSectionController();
    if (!sectionController) {
        orvex::Log().error([&] {
            return QStringLiteral("Failed to load store from ") + m_currentDestination->debugDescription() +
                   QStringLiteral(" for insertion of content. (save(_:))");
        });
        return nullptr;
    }
    // The note is read back from the view unless that read is already done:
    // after a long Insert, reading it again would show every paragraph the
    // Insert brought once more, in one turn of the event loop.
    if (!sectionController->viewSectionIsCurrent())
        sectionController->refreshTextView(std::make_shared<TransformContext>());
    const std::optional<Section> ancestor = sectionController->ancestorSection();
    const std::optional<Section> viewSection = sectionController->viewSection();
    if (!ancestor || !viewSection) {
        orvex::Log().error([] { return QStringLiteral("Failed to load sections from UI (save(_:))"); });
        return nullptr;
    }
    ShareNoteWrite::Plan plan;
    orvex::Log().trace([&] { return QStringLiteral("ancestor: ") + ancestor->debugDescription(); });
    orvex::Log().trace([&] { return QStringLiteral("viewSection: ") + viewSection->debugDescription(); });

    plan.ancestor = *ancestor;
    plan.isNew = m_currentNoteIsNew;
    const SectionType type = m_parts.port->dotButtonIsOn() ? SectionType::onTheOndrix : SectionType::regular;
    const QString title = m_titleTextViewController->title();
    // The changes as the controller holds them now; they are gathered, and
    // the note cleaned of the editor's marks, on the writing thread, as
    // both walk every paragraph.
    const QList<SectionCirculation::PathwayMutation> changes = sectionController->sectionCirculation().mutationsWithChanges();
    // Asked without gathering the names: after a long Insert that would
    // walk every paragraph here, on the main thread.
    const bool paragraphsChanged = std::any_of(changes.cbegin(), changes.cend(),
                                               [](const auto &entry) { return entry.mutation.hasTextChanges(); });
    if (!plan.isNew && type == ancestor->type() && title == ancestor->title() && !paragraphsChanged) {
        outcome = SaveOutcome::unchanged;
        return nullptr;
    }
    plan.note = *viewSection;
    const QString storeIdentifier = store->identifier();
    return std::make_shared<ShareNoteWrite>(store, std::move(plan), [changes, type, title, storeIdentifier](ShareNoteWrite::Plan &prepared) {
        prepared.note = prepared.note.removingTemporaryAttributes();
        prepared.note.setType(type);
        prepared.note.setTitle(title);
        prepared.note.setStoreIdentifier(storeIdentifier);
        for (const auto &entry : changes)
            if (const auto identifiers = entry.mutation.changedParagraphIdentifiers())
                prepared.changedParagraphs += *identifiers;
    });
}

ShareViewController::SaveOutcome ShareViewController::finishSave(const ShareNoteWrite &write) {
    switch (write.outcome()) {
    case ShareNoteWrite::Outcome::cancelled:
        orvex::Log().info([] { return QStringLiteral("The save was cancelled; nothing of it was written (save(_:))"); });
        return SaveOutcome::cancelled;
    case ShareNoteWrite::Outcome::failed:
        m_lastSaveFailed = true;
        orvex::Log().error([&] {
            return QStringLiteral("Failed to write the note into its store, nothing of it was written (save(_:)): ") +
                   write.failure();
        });
        return SaveOutcome::failed;
    case ShareNoteWrite::Outcome::written:
        break;
    }
    m_currentNoteIsNew = false;
    if (m_unsavedMadeNote && m_unsavedMadeNote->second == write.note().identifier())
        m_unsavedMadeNote.reset();
    m_lastSaveFailed = false;
    const Store &store = *write.store();
    markStoreAsAltered(store);
    addToRecentlyEditedSections(write.note());
    if (m_state == State::dirty)
        setState(State::saved);
    platform::DistributedNotificationCenter::defaultCenter().post(madeLocalChangeNotificationName(), store.identifier());
    return SaveOutcome::saved;
}

ShareViewController::SaveOutcome ShareViewController::save(const Document &document) {
    SaveOutcome outcome = SaveOutcome::failed;
    const std::shared_ptr<ShareNoteWrite> write = prepareSave(document, outcome);
    if (!write)
        return outcome;
    write->run();
    return finishSave(*write);
}

void ShareViewController::saveInBackground(std::function<void(SaveOutcome)> then) {
    if (m_runningSave)
        return;
    SaveOutcome early = SaveOutcome::failed;
    const std::shared_ptr<ShareNoteWrite> write =
        m_currentDestination ? prepareSave(m_currentDestination->document(), early) : nullptr;
    if (!write) {
        if (!m_currentDestination)
            early = SaveOutcome::unchanged;
        if (then)
            then(early);
        return;
    }
    m_runningSave = write;
    m_parts.port->showSaveProgress(0.0);
    const std::weak_ptr<ShareViewController> weakSelf = weak_from_this();
    const auto progressed = progressReporter(
        [write] {
            const qsizetype count = std::max<qsizetype>(1, write->recordCount());
            return int(std::min<qsizetype>(100, write->recordsWritten() * 100 / count));
        },
        [write](const ShareViewController &self) { return self.m_runningSave == write; });
    platform::DispatchQueue::global(platform::QualityOfService::userInitiated)
        ->async([weakSelf, write, progressed, then = std::move(then)]() mutable {
            write->run(progressed);
            laterOnMain(weakSelf, [write, then = std::move(then)](ShareViewController &self) {
                // A cancel already took this write's result over.
                if (self.m_runningSave != write)
                    return;
                self.m_runningSave.reset();
                self.m_parts.port->showSaveProgress(std::nullopt);
                const SaveOutcome saved = self.finishSave(*write);
                if (then)
                    then(saved);
            });
        });
}

bool ShareViewController::stopRunningSave() {
    const std::shared_ptr<ShareNoteWrite> write = std::exchange(m_runningSave, nullptr);
    if (!write)
        return false;
    write->requestCancel();
    // The write checks between any two records, so this wait is short; it
    // never waits for the main thread itself.
    write->waitUntilFinished();
    m_parts.port->showSaveProgress(std::nullopt);
    // It may have committed before it saw the cancel: then the note is
    // saved whole and the main application must hear of it.
    if (write->outcome() == ShareNoteWrite::Outcome::written)
        finishSave(*write);
    return true;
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
    if (m_runningSave || isInserting())
        return;
    // The reopened note is still being read: Done runs once it is shown
    // (and an Insert pressed meanwhile went in), so nothing is saved twice
    // and no item is left behind.
    if (isLoadingNote()) {
        m_doneWaitsForNote = true;
        return;
    }
    m_parts.port->endEditing();
    // Insert was pressed but no note was ever chosen for the items: ending
    // now would lose them unseen, so the person hears of it and stays.
    if (!m_currentDestination && m_insertWaitsForDestination) {
        showAlert(orvex::localized(QStringLiteral("sharingextension.insertWaitsForDestinationMessage")),
                  orvex::localized(QStringLiteral("sharingextension.insertWaitsForDestinationInformation")));
        return;
    }
    // Done while the shared items are still being read would end the request
    // without them, unseen: the user chooses, as Insert waits for them.
    if (m_currentDestination && !m_hasInsertedContent && !canInsertSharedItems()) {
        const int answer = m_parts.alerts->runModal(
            {orvex::localized(QStringLiteral("sharingextension.saveWhileReadingMessage")),
             orvex::localized(QStringLiteral("sharingextension.saveWhileReadingInformation")),
             {orvex::localized(QStringLiteral("sharingextension.waitButton")),
              orvex::localized(QStringLiteral("sharingextension.saveWithoutSharedItemsButton"))}});
        if (answer != 1)
            return;
    }
    // The records are written away from the main thread, so the window
    // keeps answering and Cancel stops the save. On a failed save the window
    // stays open, so the user can try again or cancel knowingly.
    saveInBackground([this](SaveOutcome outcome) {
        if (outcome == SaveOutcome::cancelled)
            return;
        if (outcome == SaveOutcome::failed) {
            warnSaveFailed();
            return;
        }
        // Saved by the person, even with nothing changed: the note stays.
        m_unsavedMadeNote.reset();
        cancel();
    });
}

void ShareViewController::cancel() {
    // A save under way stops first: nothing of it stays but a whole note.
    // So does an Insert still copying files: they go with the others below.
    // A note still being read is dropped unseen.
    stopRunningRead(false);
    m_doneWaitsForNote = false;
    stopRunningSave();
    stopRunningInsert();
    stopSlicedInsertion();
    Preferences::set(true, PreferenceKey(exitedNormallyLastRunKey()));
    Preferences::synchronize();
    if (m_linkMetadataProvider)
        m_linkMetadataProvider->cancel();
    // Files inserted but not saved with the note must not stay in the
    // library, nor a note made here and never saved.
    discardUnsavedSharedFiles();
    removeUnsavedMadeNote();
    if (m_parts.extensionContext)
        m_parts.extensionContext->completeRequest({}, {});
}

bool ShareViewController::sharedContentIsStored() const {
    if (m_libraryFailed || m_lastSaveFailed || m_insertWaitsForDestination)
        return false;
    // Inserted items stay only in the window until a save writes them.
    return !(m_hasInsertedContent && m_state == State::dirty);
}

void ShareViewController::warnSaveFailed() {
    // The edits are still only here: say so.
    showAlert(orvex::localized(QStringLiteral("sharingextension.saveFailedMessage")),
              orvex::localized(QStringLiteral("sharingextension.saveFailedInformation")));
}

void ShareViewController::askToSaveEdits(const std::function<void()> &then) {
    if (m_runningSave || isInserting())
        return;
    const int answer = m_parts.alerts->runModal(
        {orvex::localized(QStringLiteral("sharingextension.askToSaveEditsMessage"),
                          QVariantList{m_titleTextViewController->title()}),
         orvex::localized(QStringLiteral("sharingextension.askToSaveEditsInformation")),
         {orvex::localized(QStringLiteral("sharingextension.saveEditsButton")),
          orvex::localized(QStringLiteral("alert.cancelButton")),
          orvex::localized(QStringLiteral("sharingextension.discardEditsButton"))}});
    // Only Save and Discard go on; Cancel and a dismissed alert stay.
    if (answer != 0 && answer != 2)
        return;
    const std::weak_ptr<ShareViewController> weakSelf = weak_from_this();
    const auto proceed = [weakSelf, then] {
        const std::shared_ptr<ShareViewController> self = weakSelf.lock();
        if (!self)
            return;
        self->setState(State::saved);
        if (then)
            then();
    };
    if (answer == 2) {
        proceed();
        return;
    }
    // The same save as Done's, written away from the main thread with its
    // progress and Cancel; the destination changes only once it is written.
    saveInBackground([weakSelf, proceed](SaveOutcome outcome) {
        if (outcome == SaveOutcome::cancelled)
            return;
        if (outcome == SaveOutcome::failed) {
            if (const std::shared_ptr<ShareViewController> self = weakSelf.lock())
                self->warnSaveFailed();
            return;
        }
        proceed();
    });
}

} // namespace ondrix
