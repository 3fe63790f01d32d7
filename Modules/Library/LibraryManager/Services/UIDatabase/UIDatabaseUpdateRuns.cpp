/*
 * Carries updates and deletions that come from the stores into the UI database and reports the
 * outcome through a completion handler. An update is first applied in a child context; then the
 * pending edits of the main context are saved, the child is saved into it, and the main context is
 * saved again with store updates suppressed. A deletion works on the main context directly and
 * ends with the same kind of save. Standard exceptions from either run are logged and handed to
 * the handler as an error.
 */
#include "LibraryManager/Components/BucketManager/Store.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseLog.h"
#include "LibraryManager/Components/BucketManager/StoreUpdateInfo.h"
#include "LibraryManager/LibraryManager.h"
#include "LibraryManager/Services/UIDatabase/DatabaseChange.h"
#include "LibraryManager/Services/UIDatabase/UIDatabase.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseFetch.h"
#include "OrvexFoundation/Logging/Logger.h"
#include "OrvexFoundation/ObjectStore/ManagedObjectContext.h"
#include "OrvexFoundation/ObjectStore/ObjectStoreError.h"
#include "Platform/Values/Value.h"

namespace ondrix {

namespace {

// The error must outlive the catch block, so it is copied into shared ownership. A platform::Error
// keeps its own contents, though a subclass is copied as the plain base type; any other exception
// becomes code 3 with its what() text as the message.
platform::ErrorPointer caught(const std::exception &error) {
    if (const auto *known = dynamic_cast<const platform::Error *>(&error))
        return std::make_shared<platform::Error>(*known);
    return std::make_shared<platform::Error>(QStringLiteral("UIDatabaseErrorDomain"), 3, QString::fromUtf8(error.what()));
}

/// The first few changes, each value cut short: an update may carry a whole
/// imported project, and its error line must not carry the project's text.
QString describe(const StoreUpdateInfo::PropertyChanges &changes) {
    // With 25 changes the text shows 20 and ends with "and 5 more"; a value of 500 characters is
    // cut to 200 plus the ellipsis.
    constexpr qsizetype shownChanges = 20;
    constexpr qsizetype shownValueLength = 200;
    QStringList lines;
    for (auto it = changes.cbegin(); it != changes.cend() && lines.size() < shownChanges; ++it) {
        QString value = platform::valueDescription(it.value());
        if (value.size() > shownValueLength)
            value = value.left(shownValueLength) + QStringLiteral("…");
        lines.append(it.key().storeKey() + QStringLiteral(" = ") + value);
    }
    if (changes.size() > shownChanges)
        lines.append(QStringLiteral("and %1 more").arg(changes.size() - shownChanges));
    return u'{' + lines.join(QStringLiteral("; ")) + u'}';
}

} // namespace

void UIDatabase::applyUpdate(const std::shared_ptr<Store> &of, const StoreUpdateInfo &info,
                             const CompletionHandler &completionHandler) {
    try {
        // Built before any context is touched, so a throw here leaves the database as it was.
        const DatabaseChange change(info.propertyChanges());
        // The incoming changes stay in this child until saveAndReset saves it, which lets
        // saveAppliedUpdate save the interface's own edits separately beforehand.
        const auto child = orvex::ManagedObjectContext::createChild(orvex::ManagedObjectContext::ConcurrencyType::privateQueue,
                                                                    m_context);
        child->performAndWait([&] { apply(*child, change, *of); });
        performAndWaitThrowingError([&] { saveAppliedUpdate(child); });
    } catch (const std::exception &error) {
        orvex::Log().error([&] {
            return QStringLiteral("Failed to process UIDatabase changes ") + describe(info.propertyChanges()) +
                   QStringLiteral(" due to error ") + QString::fromUtf8(error.what());
        }, uiDatabaseLogChannel());
        completionHandler(caught(error));
        return;
    }
    // Outside the try block, so an exception thrown by the handler itself is not caught here and
    // reported through a second call.
    completionHandler(nullptr);
}

void UIDatabase::saveAppliedUpdate(const std::shared_ptr<orvex::ManagedObjectContext> &from) {
    // Builds the context for both kinds of save below, which differ only in their flags. The first
    // save has no retry: if it throws, the child is not merged and applyUpdate reports the
    // failure.
    const auto saveContext = [this](ContextFlags flags) {
        SaveContext context;
        context.setSource(weak_from_this());
        context.setFlags(flags);
        return context;
    };
    // Edits the interface left unsaved reach the stores before the incoming
    // changes are merged over them.
    performSave(saveContext({}));
    // Changes from the stores are never the user's to undo.
    libraryManager().performSuppressingUndoRegistration([&] { from->performAndWait([&] { saveAndReset(*from); }); });
    // The merged values came from the stores, hence the suppressed store updates. A save rejected
    // with an ObjectStoreError is tried once more after the invalid objects are removed; a second
    // failure goes up to applyUpdate.
    try {
        performSave(saveContext(ContextFlags::suppressStoreUpdates));
    } catch (const orvex::ObjectStoreError &error) {
        removeInvalidObjects(error);
        performSave(saveContext(ContextFlags::suppressStoreUpdates));
    }
}

// Saving the child pushes its changes into the parent context, not to disk. As in the final save,
// one rejection is answered by removing the invalid objects and trying again. The reset is reached
// only after a successful save, so it cannot discard changes that have not been passed on.
void UIDatabase::saveAndReset(orvex::ManagedObjectContext &context) {
    try {
        context.save();
    } catch (const orvex::ObjectStoreError &error) {
        removeInvalidObjects(error);
        context.save();
    }
    context.reset();
}

// A document that is no longer in the database counts as success: deleteObjects returns without
// throwing, and the handler gets a null error.
void UIDatabase::applyStoreDeletion(const QString &ofStoreWithIdentifier, const CompletionHandler &completionHandler) {
    try {
        performAndWaitThrowingError([&] { deleteObjects(ofStoreWithIdentifier); });
    } catch (const std::exception &error) {
        orvex::Log().error([&] {
            return QStringLiteral("Failed to process UIDatabase delete of store ") + ofStoreWithIdentifier +
                   QStringLiteral(" due to error ") + QString::fromUtf8(error.what());
        });
        completionHandler(caught(error));
        return;
    }
    completionHandler(nullptr);
}

void UIDatabase::deleteObjects(const QString &ofStoreWithIdentifier) {
    const auto fetch = fetchParts<UIDatabaseObjectFetch>(DocumentParts::document, m_context, {ofStoreWithIdentifier},
                                                         DocumentParts::all, true);
    // The result is keyed by store identifier, and an entry holds several collections of objects,
    // which is why the deletion below needs two loops.
    const auto found = fetch.result().constFind(ofStoreWithIdentifier);
    if (found == fetch.result().cend()) {
        orvex::Log().warning([&] {
            return QStringLiteral("Document ") + ofStoreWithIdentifier +
                   QStringLiteral(" can no longer be found in the UIDatabase (might already have been deleted), skipping...");
        });
        return;
    }
    for (const auto &objects : *found) {
        for (const auto &object : objects)
            m_context->deleteObject(object);
    }
    // The deletion came from the store side, so the save must not send store updates for it.
    // Unlike the update run, there is no second attempt after a rejected save.
    SaveContext context;
    context.setSource(weak_from_this());
    context.setFlags(ContextFlags::suppressStoreUpdates);
    performSave(context);
}

} // namespace ondrix
