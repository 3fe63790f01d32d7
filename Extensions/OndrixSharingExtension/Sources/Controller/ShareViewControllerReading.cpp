#include "Sources/Controller/ShareViewController.h"

#include <QCoreApplication>
#include <QTimer>
#include <utility>
#include "LibraryManager/Components/BucketManager/Store.h"
#include "LibraryManager/Components/BucketManager/StoreManager.h"
#include "OrvexFoundation/Text/Localization.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Sources/Controller/ShareNoteRead.h"
#include "Sources/Controller/ShareViewPort.h"

namespace ondrix {

void ShareViewController::readPreviousDestinationInBackground() {
    // A note chosen meanwhile is the person's choice and stays.
    if (!std::exchange(m_reopensPreviousDestination, false) || m_currentDestination || m_tornDown || m_runningRead)
        return;
    const std::shared_ptr<StoreManager> stores = storeManager();
    if (!stores)
        return;
    // Where each remembered note's store lies is asked here, of the
    // library's own registry (which also sets a damaged store aside); the
    // reading thread opens those stores on its own.
    QList<ShareNoteRead::Candidate> candidates;
    for (const Destination &entry : previousDestinations()) {
        const QString storeIdentifier = entry.document().identifier();
        std::shared_ptr<Store> store;
        try {
            store = stores->storeExists(storeIdentifier) ? stores->store(storeIdentifier, false) : nullptr;
        } catch (const std::exception &) {
            store.reset();
        }
        if (const std::optional<QUrl> location = store ? store->root() : std::nullopt)
            candidates.append({*location, storeIdentifier, entry.section().identifier()});
    }
    const auto read = std::make_shared<ShareNoteRead>(std::move(candidates), std::optional<Device>(stores->currentDevice()));
    m_runningRead = read;
    m_noteLoadingShown = true;
    m_parts.port->showNoteLoading(true);
    updateHeaderButtons();
    const std::weak_ptr<ShareViewController> weakSelf = weak_from_this();
    platform::DispatchQueue::global(platform::QualityOfService::userInitiated)->async([weakSelf, read] {
        read->run();
        laterOnMain(weakSelf, [read](ShareViewController &self) { self.previousDestinationWasRead(read); });
    });
}

void ShareViewController::previousDestinationWasRead(const std::shared_ptr<ShareNoteRead> &read) {
    // A read dropped meanwhile (another note chosen, the request ended) is
    // stale: what it found is not shown.
    if (m_runningRead != read)
        return;
    m_runningRead.reset();
    const std::optional<Destination> &found = read->destination();
    if (!found || m_currentDestination) {
        if (!m_currentDestination) {
            // None of the remembered notes is there any more: the window
            // asks for one as on a first share.
            m_parts.port->setHeaderText(orvex::localized(QStringLiteral("sharingextension.chooseDestination")));
            m_overlayShown = true;
            updateSharingOverlay();
        }
        endNoteLoading();
        updateHeaderButtons();
        if (m_insertWaitsForDestination && !m_currentDestination)
            showDestinationMenu();
        else if (std::exchange(m_doneWaitsForNote, false))
            done();
        return;
    }
    // The note fills the body in this turn; the body copies it into its
    // layout, takes the caret at its end and takes edits in the next, so
    // neither turn keeps the window from answering for both. The next step
    // is posted to the event loop before the body's own request to copy the
    // text (the main queue would run it in this turn), so the caret is at
    // the end before anything lays the text out.
    QTimer::singleShot(0, QCoreApplication::instance(), [weakSelf = weak_from_this()] {
        if (const std::shared_ptr<ShareViewController> self = weakSelf.lock(); self && !self->m_tornDown)
            self->previousDestinationWasShown();
    });
    bindDestination(found->document(), found->section(), false);
    setState(State::unedited);
}

void ShareViewController::previousDestinationWasShown() {
    // Another note chosen meanwhile ended the loading already.
    if (!m_noteLoadingShown)
        return;
    m_parts.port->moveInsertionPointToEndOfBody();
    endNoteLoading();
    updateHeaderButtons();
    // An Insert pressed while the note was read goes in now; Done pressed
    // meanwhile runs once it is in (`finishInsertion`), or now without one.
    if (m_insertWaitsForDestination && !m_hasInsertedContent)
        laterOnMain(weak_from_this(), [](ShareViewController &self) {
            if (self.m_insertWaitsForDestination && self.m_currentDestination && !self.m_hasInsertedContent)
                self.insertSharedItems();
        });
    else if (std::exchange(m_doneWaitsForNote, false))
        laterOnMain(weak_from_this(), [](ShareViewController &self) { self.done(); });
}

bool ShareViewController::stopRunningRead(bool wait) {
    const std::shared_ptr<ShareNoteRead> read = std::exchange(m_runningRead, nullptr);
    if (!read)
        return false;
    read->requestCancel();
    // The read checks between notes; a note being read is read to its end.
    if (wait)
        read->waitUntilFinished();
    return true;
}

void ShareViewController::endNoteLoading() {
    if (std::exchange(m_noteLoadingShown, false))
        m_parts.port->showNoteLoading(false);
}

} // namespace ondrix
