#include "Sources/Controller/SharedItemsInsertion.h"

#include <algorithm>
#include "LibraryManager/Components/BucketManager/Store.h"
#include "NSItemProvider/DecodedData.h"
#include "NSItemProvider/DecodedImage.h"
#include "NSItemProvider/DecodedItemTextServices.h"
#include "OrvexFoundation/KeyValueStore/BlobCopyMonitor.h"
#include "Sources/Controller/SharedBlobJournal.h"

namespace ondrix {

namespace {

qsizetype storedFileCount(const QList<DecodedItem> &items) {
    qsizetype count = 0;
    for (const DecodedItem &item : items)
        for (const DecodedNSItemPtr &attachment : item.attachments())
            if (itemAs<DecodedData>(attachment) || itemAs<DecodedImage>(attachment))
                ++count;
    return count;
}

} // namespace

SharedItemsInsertion::SharedItemsInsertion(std::shared_ptr<Store> store, QList<DecodedItem> items,
                                           std::shared_ptr<const DecodedItemTextServices> services,
                                           SharedBlobJournal *journal)
    : m_store(std::move(store)), m_items(std::move(items)), m_services(std::move(services)), m_journal(journal),
      m_fileCount(storedFileCount(m_items)) {}

SharedItemsInsertion::~SharedItemsInsertion() = default;

bool SharedItemsInsertion::bringsFilesIn(const QList<DecodedItem> &items) {
    return storedFileCount(items) > 0;
}

double SharedItemsInsertion::fractionDone() const {
    if (m_fileCount == 0)
        return 1.0;
    const double done = double(m_filesDone.load()) + m_currentFile.load();
    return std::clamp(done / double(m_fileCount), 0.0, 1.0);
}

SharedItemsInsertion::Outcome SharedItemsInsertion::run(const std::function<void()> &progressed) {
    Outcome outcome = Outcome::cancelled;
    {
        // Each shared file is written down before it goes into the store, so
        // that one the note never keeps is removed again, even after a crash.
        if (m_journal)
            m_store->setBlobImportObserver([journal = m_journal, storeIdentifier = m_store->identifier()](
                                               const QString &blobFilename) { journal->add(storeIdentifier, blobFilename); });
        const orvex::BlobCopyMonitor monitor([this, &progressed](qint64 copied, qint64 size) {
            if (copied >= size) {
                m_currentFile.store(0);
                ++m_filesDone;
            } else {
                m_currentFile.store(size > 0 ? double(copied) / double(size) : 0.0);
            }
            if (progressed)
                progressed();
            return !m_cancelRequested.load();
        });
        platform::MutableAttributedString content;
        bool cancelled = false;
        for (const DecodedItem &item : std::as_const(m_items)) {
            if (m_cancelRequested.load()) {
                cancelled = true;
                break;
            }
            if (content.length() > 0)
                content.append(platform::AttributedString(QStringLiteral("\n")));
            content.append(item.attributedString(*m_services, m_store.get()));
        }
        m_store->setBlobImportObserver(nullptr);
        // A cancel during the last copy leaves that file out: nothing of
        // the insertion is used.
        if (!cancelled && !m_cancelRequested.load()) {
            m_content = content;
            outcome = Outcome::composed;
        }
    }
    m_outcome.store(outcome);
    {
        const std::lock_guard lock(m_mutex);
        m_finished.store(true);
    }
    m_finishedCondition.notify_all();
    return outcome;
}

void SharedItemsInsertion::waitUntilFinished() {
    std::unique_lock lock(m_mutex);
    m_finishedCondition.wait(lock, [&] { return m_finished.load(); });
}

} // namespace ondrix
