#include "Sources/Controller/ShareViewController.h"

#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <utility>
#include "LibraryManager/Components/BucketManager/Store.h"
#include "Models/InlineStyle.h"
#include "Models/ParagraphStyle.h"
#include "OndrixMacEditor/TextEditor/SectionTextViewPasteboard.h"
#include "NSItemProvider/DecodedItemTextServices.h"
#include "NSItemProvider/SharedItemRules.h"
#include "OrvexFoundation/Logging/Logger.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "OrvexFoundation/Text/Localization.h"
#include "Platform/Text/StringUtilities.h"
#include "Platform/Values/AttributedString.h"
#include "Sources/Controller/AlertPresenter.h"
#include "Sources/Controller/ShareViewPort.h"
#include "Editing/SectionTextViewEditor.h"
#include "Editing/SectionTextViewProtocol.h"
#include "Sources/Controller/SharedBlobJournal.h"
#include "Sources/Controller/SharedItemsInsertion.h"
#include "TextTransformation/StyleSheets/SectionStyleSheet.h"
#include "TextTransformation/Transformers/DominantParagraphStyle.h"

namespace ondrix {

bool warnUserAboutLargeAttachmentsIfNeeded(const QString &forFileAtPath) {
    const std::shared_ptr<ShareViewController> controller = currentShareViewController();
    return !controller || controller->runLargeAttachmentWarning(forFileAtPath);
}

bool warnUserAboutTooManyAttachments(std::optional<int> count) {
    const std::shared_ptr<ShareViewController> controller = currentShareViewController();
    return !controller || controller->runTooManyAttachmentsWarning(count);
}

platform::AttributedString ShareViewController::composeSharedContent(Store &store) const {
    const RecordDecodedItemTextServices services(m_textViewController->sectionStyleSheet());
    // Each shared file is written down before it goes into the store, so
    // that one the note never keeps is removed again, even after a crash.
    if (m_blobJournal)
        store.setBlobImportObserver([journal = m_blobJournal.get(), storeIdentifier = store.identifier()](
                                        const QString &blobFilename) { journal->add(storeIdentifier, blobFilename); });
    struct ObserverReset {
        Store &store;
        ~ObserverReset() { store.setBlobImportObserver(nullptr); }
    } observerReset{store};
    platform::MutableAttributedString content;
    for (const DecodedItem &item : m_decodedItems) {
        if (content.length() > 0)
            content.append(platform::AttributedString(QStringLiteral("\n")));
        content.append(item.attributedString(services, &store));
    }
    return content;
}

void ShareViewController::insertSharedItems() {
    if (m_runningSave || isInserting())
        return;
    if (m_hasInsertedContent) {
        done();
        return;
    }
    if (!canInsertSharedItems()) {
        orvex::Log().verbose([] { return QStringLiteral("insertSharedItems(_:): shared items are still being decoded"); });
        return;
    }
    // The window's last note may not be shown yet: it is the destination.
    // While it is read, the items wait for it and go in once it is shown.
    if (isLoadingNote()) {
        m_insertWaitsForDestination = true;
        updateHeaderButtons();
        return;
    }
    if (!m_currentDestination && m_reopensPreviousDestination)
        showPreviousDestination();
    if (!m_currentDestination) {
        orvex::Log().error([] {
            return QStringLiteral("Failed to load store from nil for insertion of content. (insertSharedItems(_:))");
        });
        // Nothing says yet where the items go: the chooser asks, and the
        // note chosen there receives them, as the person asked.
        m_insertWaitsForDestination = true;
        showDestinationMenu();
        return;
    }
    m_insertWaitsForDestination = false;
    const std::shared_ptr<Store> store = openStore(m_currentDestination->document().identifier(), "insertSharedItems(_:)");
    if (!store)
        return;
    if (SharedItemsInsertion::bringsFilesIn(m_decodedItems)) {
        insertInBackground(store);
        return;
    }
    const platform::AttributedString content = composeSharedContent(*store);
    store->tearDownNow();
    insertComposedContent(content);
}

void ShareViewController::insertInBackground(const std::shared_ptr<Store> &store) {
    const auto insertion = std::make_shared<SharedItemsInsertion>(
        store, m_decodedItems,
        std::make_shared<const RecordDecodedItemTextServices>(m_textViewController->sectionStyleSheet()),
        m_blobJournal.get());
    m_runningInsert = insertion;
    m_parts.port->showSaveProgress(0.0);
    const std::weak_ptr<ShareViewController> weakSelf = weak_from_this();
    const auto progressed = progressReporter(
        [insertion] { return int(insertion->fractionDone() * 100); },
        [insertion](const ShareViewController &self) { return self.m_runningInsert == insertion; });
    platform::DispatchQueue::global(platform::QualityOfService::userInitiated)
        ->async([weakSelf, insertion, progressed] {
            insertion->run(progressed);
            laterOnMain(weakSelf, [insertion](ShareViewController &self) {
                // A cancel already took this insertion over.
                if (self.m_runningInsert != insertion)
                    return;
                self.m_runningInsert.reset();
                self.m_parts.port->showSaveProgress(std::nullopt);
                insertion->store()->tearDownNow();
                if (insertion->outcome() == SharedItemsInsertion::Outcome::composed)
                    self.insertComposedContent(insertion->content());
            });
        });
}

bool ShareViewController::stopRunningInsert() {
    const std::shared_ptr<SharedItemsInsertion> insertion = std::exchange(m_runningInsert, nullptr);
    if (!insertion)
        return false;
    insertion->requestCancel();
    // The copy checks after every piece of a megabyte, so this wait is short.
    insertion->waitUntilFinished();
    insertion->store()->tearDownNow();
    m_parts.port->showSaveProgress(std::nullopt);
    return true;
}

void ShareViewController::insertComposedContent(const platform::AttributedString &content) {
    const std::shared_ptr<SectionTextViewProtocol> view = m_parts.bodyTextView;
    const std::shared_ptr<SectionTextViewEditor> editor = m_textViewController->sectionTextViewEditor();
    if (!view->isFirstResponder())
        m_parts.port->moveInsertionPointToEndOfBody();
    // The inserted items are one undo step, however many slices they take.
    view->beginUndoableEdit(QStringLiteral("insertSharedItems"));

    const auto slicing = std::make_shared<SlicedInsertion>();
    slicing->selection = view->selectedRange();
    const QString text = view->getTextStorage()->string();
    slicing->textLength = text.size();
    platform::MutableAttributedString insertion(content);
    // Shared rich text marks its emphasis with its own fonts, which the note
    // does not keep: their bold and italic become the note's inline styles.
    if (const std::shared_ptr<SectionStyleSheet> &styleSheet = editor->sectionStyleSheet())
        styleSheet->repairInlineStylesAttributes(insertion, insertion.wholeRange());
    switch (SharedItemRules::separatorBefore(text, slicing->selection)) {
    case SharedItemRules::Separator::none:
        break;
    case SharedItemRules::Separator::space:
        insertion.insert(platform::AttributedString(QStringLiteral(" ")), 0);
        break;
    case SharedItemRules::Separator::lineBreak: {
        insertion.insert(platform::AttributedString(QStringLiteral("\n")), 0);
        // Content after a checked item starts a new, unchecked one.
        const std::optional<ParagraphStyle> before = dominantParagraphStyle(
            *view->getTextStorage(), platform::Range(slicing->selection.location - 1, 1), true);
        slicing->continuesCheckedItem =
            before && before->checklistProperties() && before->checklistProperties()->isChecked;
        break;
    }
    }
    // Shared items bring their own look: the inline styles of the character
    // before the caret (an italic last word of the note) stay behind.
    const QList<QString> inlineStyleKeys = InlineStyles::allAttributeNames();
    editor->updateTypingAttributesBasedOnSelection(QSet<QString>(inlineStyleKeys.cbegin(), inlineStyleKeys.cend()));
    slicing->content = insertion;
    if (slicing->content.length() <= slicedInsertionThreshold) {
        // The caret ends after what went in, wherever the note's rebuild
        // around it would have left a maintained one.
        editor->insertReplacingSelectionPlacingCaretAfter(slicing->content);
        finishInsertion(*slicing);
        return;
    }
    // A long text goes in a slice at a time, each slice one turn of the event
    // loop: between them the window paints, shows how far it is and answers
    // Cancel, which ends the request with nothing of the text stored.
    m_slicedInsertion = slicing;
    m_parts.port->showSaveProgress(0.0);
    insertNextSlice(slicing);
}

void ShareViewController::insertNextSlice(const std::shared_ptr<SlicedInsertion> &slicing) {
    if (m_slicedInsertion != slicing)
        return;
    QElapsedTimer clock;
    clock.start();
    const QString &all = slicing->content.string();
    const qsizetype total = all.size();
    // Slices end right before a line break, so each paragraph goes in whole
    // and the next slice starts the next paragraph: a slice ending in a line
    // break would leave an empty last paragraph, which the note drops. So
    // one never ends inside a run of blank lines or between CR and LF.
    qsizetype end = std::min(total, slicing->inserted + slicing->sliceLength);
    if (end < total) {
        qsizetype lineBreak = all.indexOf(u'\n', std::max(end, slicing->inserted + 1));
        while (lineBreak > 0 && platform::isParagraphSeparator(all.at(lineBreak - 1).unicode()))
            lineBreak = all.indexOf(u'\n', lineBreak + 1);
        end = lineBreak < 0 ? total : lineBreak;
    }
    const std::shared_ptr<SectionTextViewEditor> editor = m_textViewController->sectionTextViewEditor();
    editor->insertReplacingSelectionPlacingCaretAfter(
        slicing->content.attributedSubstring(platform::Range(slicing->inserted, end - slicing->inserted)));
    slicing->inserted = end;
    if (slicing->inserted >= total) {
        m_slicedInsertion.reset();
        m_parts.port->showSaveProgress(std::nullopt);
        finishInsertion(*slicing);
        return;
    }
    // The next slice takes about as long as the window may stay busy: a
    // slice reads back and shows only the paragraphs it brought, so its cost
    // follows its own length, not the note's.
    const qint64 took = std::max<qint64>(1, clock.elapsed());
    slicing->sliceLength = std::clamp<qsizetype>(slicing->sliceLength * slicedInsertionTurnMilliseconds / took,
                                                 slicedInsertionMinimumSlice, slicedInsertionMaximumSlice);
    m_parts.port->showSaveProgress(double(slicing->inserted) / double(total));
    const std::weak_ptr<ShareViewController> weakSelf = weak_from_this();
    QTimer::singleShot(0, [weakSelf, slicing] {
        if (const std::shared_ptr<ShareViewController> self = weakSelf.lock(); self && !self->m_tornDown)
            self->insertNextSlice(slicing);
    });
}

bool ShareViewController::stopSlicedInsertion() {
    const std::shared_ptr<SlicedInsertion> slicing = std::exchange(m_slicedInsertion, nullptr);
    if (!slicing)
        return false;
    m_parts.bodyTextView->endUndoableEdit();
    m_parts.port->showSaveProgress(std::nullopt);
    return true;
}

void ShareViewController::finishInsertion(const SlicedInsertion &slicing) {
    const std::shared_ptr<SectionTextViewProtocol> view = m_parts.bodyTextView;
    const std::shared_ptr<SectionTextViewEditor> editor = m_textViewController->sectionTextViewEditor();
    if (slicing.continuesCheckedItem) {
        const qsizetype length = view->getTextStorage()->length();
        const platform::Range firstInserted =
            platform::Range(slicing.selection.location + 1, 1).intersection(platform::Range(0, length));
        if (firstInserted.length > 0)
            editor->toggleCheckedItems(firstInserted);
    }
    if (slicing.selection.location == slicing.textLength)
        view->setSelectedRange(platform::Range(view->getTextStorage()->length(), 0));
    view->fixSelectedRange();
    view->endUndoableEdit();
    m_parts.port->scrollSelectionToVisible();
    showSharedItemsStatus({SharedItemsStatus::Kind::hidden, {}});
    m_hasInsertedContent = true;
    // Done pressed while the note was still read waited for these items.
    if (std::exchange(m_doneWaitsForNote, false))
        laterOnMain(weak_from_this(), [](ShareViewController &self) { self.done(); });
}

std::optional<platform::AttributedString> ShareViewController::sharedContentForTemplate(Store &store) {
    if (m_hasInsertedContent)
        return std::nullopt;
    const platform::AttributedString content = composeSharedContent(store);
    m_hasInsertedContent = true;
    m_insertWaitsForDestination = false;
    updateSharedItemsSummary();
    showSharedItemsStatus({SharedItemsStatus::Kind::hidden, {}});
    return content;
}

bool ShareViewController::runLargeAttachmentWarning(const QString &forFileAtPath) {
    // One rule with the editor's own drops and pastes.
    if (!SectionTextViewPasteboard::needsLargeAttachmentConfirmation(forFileAtPath))
        return true;
    const int answer = m_parts.alerts->runModal(
        {orvex::localized(QStringLiteral("attachments.largeAttachmentWarningMessage")),
         orvex::localized(QStringLiteral("attachments.largeAttachmentWarningInformation")),
         {orvex::localized(QStringLiteral("attachments.largeAttachmentWarningAttachButtonTitle")),
          orvex::localized(QStringLiteral("alert.cancelButton"))}});
    return answer == 0;
}

bool ShareViewController::runTooManyAttachmentsWarning(std::optional<int> count) {
    const QString message =
        count ? orvex::localized(QStringLiteral("attachments.manyAttachmentsWarningMessage"), QVariantList{*count})
              : orvex::localized(QStringLiteral("attachments.manyAttachmentsWithNoCountWarningMessage"));
    const QString attach =
        count ? orvex::localized(QStringLiteral("attachments.manyAttachmentsWarningAttachFilesButtonTitle"),
                                 QVariantList{*count})
              : orvex::localized(QStringLiteral("attachments.manyAttachmentsWithNoCountWarningAttachFilesButtonTitle"));
    const int answer = m_parts.alerts->runModal(
        {message, orvex::localized(QStringLiteral("attachments.manyAttachmentsWarningInformation")),
         {attach, orvex::localized(QStringLiteral("alert.cancelButton"))}});
    return answer == 0;
}

} // namespace ondrix
