/*
 * Turns the input items of a share request into the list of decoded items that Insert later puts
 * into the note. Each input item has a slot at its own position; decoders fill the slots in
 * whatever order they finish, and the filled ones are copied into `m_decodedItems`. Once decoding
 * ends, a queued step on the main queue checks the total size, reduces the share by the item
 * rules, may fetch a link's title, and refreshes the summary and the overlay. The count of running
 * sessions and the current status together decide whether Insert is enabled, so both must be up to
 * date before the window is told.
 */
#include "Sources/Controller/ShareViewController.h"

#include <QFileInfo>
#include <algorithm>
#include "NSItemProvider/AttributedStringDecoder.h"
#include "NSItemProvider/DecodedData.h"
#include "NSItemProvider/DecodedString.h"
#include "NSItemProvider/DataDecoder.h"
#include "NSItemProvider/DecodedImage.h"
#include "NSItemProvider/DecodedURL.h"
#include "NSItemProvider/ImageDecoder.h"
#include "NSItemProvider/NSExtensionItemDecoder.h"
#include "NSItemProvider/SharedItemRules.h"
#include "NSItemProvider/URLDecoder.h"
#include "OrvexFoundation/Logging/Logger.h"
#include "OrvexFoundation/Text/Localization.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Extensions/ExtensionContext.h"
#include "Sources/Controller/ShareViewPort.h"
#include "Sources/LinkMetadata/LinkMetadataFetcher.h"

namespace ondrix {

namespace {

/// About how many bytes the decoded items bring into the note.
qint64 sharedItemsSize(const QList<DecodedItem> &items) {
    // Texts count two bytes a character, files their size on disk without being read, and pictures
    // four bytes a pixel rather than their compressed size: 1000 by 500 pixels count as 2,000,000
    // bytes. The first factor is widened to 64 bits so that a huge picture cannot overflow the
    // product.
    qint64 total = 0;
    for (const DecodedItem &item : items) {
        if (item.contentText())
            total += item.contentText()->length() * qint64(sizeof(QChar));
        for (const DecodedNSItemPtr &attachment : item.attachments()) {
            if (const auto *data = itemAs<DecodedData>(attachment))
                total += data->sourcePath() ? QFileInfo(*data->sourcePath()).size() : data->data().size();
            else if (const auto *image = itemAs<DecodedImage>(attachment))
                total += qint64(image->image().width()) * image->image().height() * 4;
            else if (const auto *string = itemAs<DecodedString>(attachment))
                total += string->attributedString().length() * qint64(sizeof(QChar));
        }
    }
    return total;
}

/// What the overlay's title counts: the things the footer counts too. An
/// item of several attachments (and no text of its own) is as many things as
/// it has attachments, so a text and a link shared together are two items,
/// not one file.
QList<DecodedItem::Category> sharedCategories(const QList<DecodedItem> &items) {
    QList<DecodedItem::Category> categories;
    for (const DecodedItem &item : items) {
        const qsizetype count = item.attachments().size();
        // An item with its own text counts once, whatever is attached to it; without text, three
        // pictures in one item give the image category three times.
        if (item.contentText() || count < 2) {
            categories.append(item.category());
        } else if (item.attachmentsAreOfSameType()) {
            categories.append(QList<DecodedItem::Category>(count, item.category()));
        } else {
            // Mixed attachments have no category in common, so each is wrapped in a temporary item
            // of its own, which works out the category for it.
            for (const DecodedNSItemPtr &attachment : item.attachments())
                categories.append(DecodedItem(std::nullopt, std::nullopt, QList<DecodedNSItemPtr>{attachment}).category());
        }
    }
    return categories;
}

} // namespace

// Emptying the slots is what refuses the share: the list rebuilt from them is empty, and a decoder
// that finishes later finds no slot to write to.
void ShareViewController::refuseShare(const QString &information) {
    m_decodedByInput.clear();
    rebuildDecodedItems();
    showSharedItemsStatus({SharedItemsStatus::Kind::noItems, {}});
    updateSharingOverlay();
    showAlert(orvex::localized(QStringLiteral("sharingextension.tooMuchSharedMessage")), information);
}

void ShareViewController::processSharedItems() {
    const QList<NSItemProviderDecoderPtr> decoders = {std::make_shared<ImageDecoder>(),
                                                      std::make_shared<AttributedStringDecoder>(),
                                                      std::make_shared<URLDecoder>(), std::make_shared<DataDecoder>()};
    if (!m_parts.extensionContext) {
        showSharedItemsStatus({SharedItemsStatus::Kind::noItems, {}});
        return;
    }
    const QList<platform::ExtensionItem> inputItems = m_parts.extensionContext->inputItems();
    if (inputItems.isEmpty()) {
        // Nothing will ever finish decoding: say at once that nothing came.
        showSharedItemsStatus({SharedItemsStatus::Kind::noItems, {}});
        return;
    }
    // Attachments are counted over all input items before any decoder is made, so a refused share
    // starts no work. Exactly 1000 attachments still pass; 1001 do not.
    qsizetype attachmentCount = 0;
    for (const platform::ExtensionItem &input : inputItems)
        attachmentCount += input.attachments().size();
    if (attachmentCount > maximumSharedAttachmentCount) {
        refuseShare(orvex::localized(QStringLiteral("sharingextension.tooManySharedItemsInformation"),
                                     QVariantList{qint64(attachmentCount), qint64(maximumSharedAttachmentCount)}));
        return;
    }
    showSharedItemsStatus({SharedItemsStatus::Kind::processing, {}});

    // One empty slot per input item. An item with neither attachments nor text leaves its slot
    // empty and so drops out of the list.
    m_decodedByInput = QList<std::optional<DecodedItem>>(inputItems.size());
    const std::weak_ptr<ShareViewController> weakSelf = weak_from_this();
    bool finishAfterLoop = false;
    for (qsizetype index = 0; index < inputItems.size(); ++index) {
        const platform::ExtensionItem &input = inputItems.at(index);
        DecodedItem item(input.attributedTitle(), input.attributedContentText(), std::nullopt);
        if (!input.attachments().isEmpty()) {
            orvex::Log().verbose([&] {
                QStringList providers;
                for (const platform::ItemProviderPtr &provider : input.attachments())
                    providers.append(provider->description());
                return QStringLiteral("processSharedItems(): item %1, - (%2)").arg(index).arg(providers.join(u','));
            });
            // The callback holds the controller only weakly, because the controller itself keeps
            // the session. It carries its own copy of the title and text, to which the results are
            // added.
            m_decodingSessions.append(NSExtensionItemDecoder::create(
                input.attachments(), decoders, platform::DispatchQueue::main(),
                [weakSelf, index, item](const QList<DecodedNSItemPtr> &results) {
                    if (const std::shared_ptr<ShareViewController> self = weakSelf.lock(); self && !self->m_tornDown)
                        self->itemDecoderDidFinish(index, item, results);
                }));
        } else {
            if (item.contentText())
                m_decodedByInput[index] = item;
            // A last item without attachments has no decoder to report the end, so the finishing
            // step is queued by hand. It may then run while decoders of earlier items are still
            // busy; they queue it again when the last of them is done.
            if (index == inputItems.size() - 1)
                finishAfterLoop = true;
        }
    }
    rebuildDecodedItems();
    // Must be set before the first `run`, since each finishing decoder counts it down and the one
    // that reaches zero starts the finishing step.
    m_activeDecodingSessions = int(m_decodingSessions.size());
    if (finishAfterLoop)
        laterOnMain(weakSelf, [](ShareViewController &self) { self.decodingDidFinish(); });
    // Copied first: a decoder may finish inside `run` and start the next step.
    const QList<std::shared_ptr<NSExtensionItemDecoder>> sessions = m_decodingSessions;
    for (const std::shared_ptr<NSExtensionItemDecoder> &session : sessions)
        session->run();
}

void ShareViewController::itemDecoderDidFinish(qsizetype inputIndex, DecodedItem item,
                                               const QList<DecodedNSItemPtr> &results) {
    --m_activeDecodingSessions;
    // A refusal may have cleared the slots while this decoder was running. The session was still
    // counted down above, but its result is dropped.
    if (inputIndex >= m_decodedByInput.size())
        return;
    item.setAttachments(SharedItemRules::filteredAttachments(results));
    // An item that decoded to nothing and has no text keeps its slot empty.
    if (!results.isEmpty() || item.contentText())
        m_decodedByInput[inputIndex] = item;
    rebuildDecodedItems();
    if (m_activeDecodingSessions == 0)
        laterOnMain(weak_from_this(), [](ShareViewController &self) { self.decodingDidFinish(); });
}

// Has to follow every change to the slots, as the rest of the controller reads only the compact
// list. Slots holding A, nothing and C give A, C.
void ShareViewController::rebuildDecodedItems() {
    m_decodedItems.clear();
    for (const std::optional<DecodedItem> &item : std::as_const(m_decodedByInput))
        if (item)
            m_decodedItems.append(*item);
}

void ShareViewController::decodingDidFinish() {
    // Checked before anything else, so that an oversized share is neither filtered nor summarised.
    // The message gets the limit in whole gigabytes, here 4.
    if (sharedItemsSize(m_decodedItems) > maximumSharedTotalSize) {
        refuseShare(orvex::localized(QStringLiteral("sharingextension.sharedItemsTooLargeInformation"),
                                     QVariantList{maximumSharedTotalSize / (1024 * 1024 * 1024)}));
        return;
    }
    filteredDecodedItems();
    updateSharedItemsSummary();
    updateSharingOverlay();
}

bool ShareViewController::decodedItemsHaveSameCategory() const {
    // With no items the answer is true and `first()` is never reached.
    return std::all_of(m_decodedItems.cbegin(), m_decodedItems.cend(), [&](const DecodedItem &item) {
        return item.category() == m_decodedItems.first().category();
    });
}

void ShareViewController::filteredDecodedItems() {
    orvex::Log().verbose([&] { return QStringLiteral("Filtering: %1 items").arg(m_decodedItems.size()); });
    // Both rules look at the whole share: while decoders still run (the last
    // input item had nothing to decode) they wait for the final finish.
    if (m_activeDecodingSessions > 0)
        return;
    // A map item replaces the whole share, leaving a single slot. That is possible only now, when
    // no decoder still needs its old index.
    if (std::optional<DecodedItem> map = SharedItemRules::mapItem(m_decodedItems)) {
        m_decodedByInput = {*map};
        rebuildDecodedItems();
    }
    // Looks at the list after the map rule, so a share already reduced to a map item is judged as
    // that one item.
    if (const std::optional<QUrl> link = SharedItemRules::linkNeedingTitle(m_decodedItems))
        fetchLinkMetadata(*link);
}

void ShareViewController::fetchLinkMetadata(const QUrl &url) {
    // Only one fetch is kept at a time; a new one cancels the one before it.
    if (m_linkMetadataProvider)
        m_linkMetadataProvider->cancel();
    if (!m_parts.makeLinkMetadataFetcher)
        return;
    m_linkMetadataProvider = m_parts.makeLinkMetadataFetcher();
    const std::weak_ptr<ShareViewController> weakSelf = weak_from_this();
    m_linkMetadataProvider->startFetchingMetadata(url, [weakSelf, url](std::optional<QString> title, QString error) {
        const std::shared_ptr<ShareViewController> self = weakSelf.lock();
        if (self && self->m_tornDown)
            return;
        // Without a title the share stays as it was decoded, so a failed fetch costs the link its
        // title and nothing else.
        if (!self || !title) {
            orvex::Log().warning([&] {
                return QStringLiteral("Failed to fetch metadata for ") + url.toString() +
                       QStringLiteral(" due to error ") + (error.isEmpty() ? QStringLiteral("nil") : error);
            });
            return;
        }
        orvex::Log().verbose([&] { return QStringLiteral("Fetched metadata title: ") + *title; });
        // The titled link becomes the only item, so the list, summary and overlay are all brought
        // up to date again.
        self->m_decodedByInput = {SharedItemRules::titledLink(url, *title)};
        self->rebuildDecodedItems();
        self->updateSharedItemsSummary();
        self->updateSharingOverlay();
    });
}

void ShareViewController::updateSharedItemsSummary() {
    if (m_decodedItems.isEmpty()) {
        showSharedItemsStatus({SharedItemsStatus::Kind::noItems, {}});
        return;
    }
    // Items of different categories appear under the file kind with their number: a text item and
    // a picture item give 2.
    if (!decodedItemsHaveSameCategory()) {
        showSharedItemsStatus({SharedItemsStatus::Kind::file,
                               orvex::localized(QStringLiteral("sharingextension.numberOfSharedItemsSummaryTitle"),
                                                QVariantList{m_decodedItems.size()})});
        return;
    }
    const DecodedItem &first = m_decodedItems.first();
    SharedItemsStatus::Kind kind = SharedItemsStatus::Kind::file;
    QString countKey;
    switch (first.category()) {
    case DecodedItem::Category::text: kind = SharedItemsStatus::Kind::text; break;
    case DecodedItem::Category::image:
        kind = SharedItemsStatus::Kind::image;
        countKey = QStringLiteral("sharingextension.numberOfSharedImagesSummaryTitle");
        break;
    case DecodedItem::Category::url:
        kind = SharedItemsStatus::Kind::link;
        countKey = QStringLiteral("sharingextension.numberOfSharedLinksSummaryTitle");
        break;
    case DecodedItem::Category::file:
        kind = SharedItemsStatus::Kind::file;
        countKey = QStringLiteral("sharingextension.numberOfSharedFilesSummaryTitle");
        break;
    }
    // Several files, images or links shared at once are counted: the first
    // one's name alone would hide that the others come along. Texts read as
    // the first one's words.
    if (m_decodedItems.size() > 1 && !countKey.isEmpty()) {
        // Attachments are counted rather than items: two file items with three attachments and one
        // give 4. An item without attachments still counts as one.
        qlonglong count = 0;
        for (const DecodedItem &item : m_decodedItems)
            count += std::max<qlonglong>(1, item.attachments().size());
        showSharedItemsStatus({kind, orvex::localized(countKey, QVariantList{count})});
        return;
    }
    showSharedItemsStatus({kind, first.description()});
}

void ShareViewController::showSharedItemsStatus(const SharedItemsStatus &status) {
    // Stored before the port is asked to enable Insert, because `canInsertSharedItems` reads the
    // stored status.
    m_sharedItemsStatus = status;
    m_parts.port->showSharedItemsStatus(status);
    m_parts.port->setInsertEnabled(canInsertSharedItems());
}

// Neither test is enough alone. The count holds Insert back when an early finishing step has
// already replaced the processing status; the status holds it back between the last decoder's
// finish and the queued step that checks and filters the share.
bool ShareViewController::canInsertSharedItems() const {
    // Until every decoder has finished, an Insert would leave the late items
    // out of the note for good (the second Insert acts as Done).
    return m_activeDecodingSessions == 0 && m_sharedItemsStatus.kind != SharedItemsStatus::Kind::processing;
}

void ShareViewController::updateSharingOverlay() {
    // While the overlay is hidden there is nothing to refresh, so callers can call this after each
    // change to the items.
    if (!m_overlayShown)
        return;
    m_parts.port->showSharingOverlay(sharedCategories(m_decodedItems));
}

} // namespace ondrix
