#pragma once
#include "OndrixShareKitExport.h"
#include <QString>
#include <memory>

namespace ondrix {

class StoreManager;

/// The blob files one share session put into project stores, written down
/// before each file goes in. Insert stores the shared files at once, so that
/// the editor can show them; until a saved note refers to one, it belongs to
/// nobody. When the session ends (Done, Cancel, closing the window) every
/// written-down blob that no attachment record of its store refers to is
/// removed; a session killed before that leaves its list behind, and the
/// next session removes those blobs at its start.
///
/// Each session has a list of its own in the journal folder, locked for as
/// long as the session lives (the lock goes with the process, however it
/// ends), so a session never takes a running one's blobs.
class ONDRIX_SHARE_KIT_EXPORT SharedBlobJournal {
public:
    /// Starts this session's list in `folder` (made when missing); none, with
    /// the reason logged, when it cannot be made.
    [[nodiscard]] static std::unique_ptr<SharedBlobJournal> start(const QString &folder);
    /// Keeps the list when it still names blobs (the next start removes them).
    ~SharedBlobJournal();
    SharedBlobJournal(const SharedBlobJournal &) = delete;
    SharedBlobJournal &operator=(const SharedBlobJournal &) = delete;

    /// Writes down, durably, that `blobFilename` is about to go into the
    /// store. Throws platform::Error when it cannot: the file must then not
    /// be stored.
    void add(const QString &storeIdentifier, const QString &blobFilename);
    /// Removes every listed blob that no attachment record of its store
    /// refers to, and empties the list.
    void discardUnreferenced(StoreManager &stores);
    /// The lists of sessions that are gone: removes their unreferenced
    /// blobs and the lists themselves.
    static void discardLeftovers(const QString &folder, StoreManager &stores);

    /// The journal folder's name inside the extension's private folder.
    [[nodiscard]] static QString folderName() { return QStringLiteral("PendingSharedBlobs"); }

private:
    SharedBlobJournal(QString path, int descriptor) : m_path(std::move(path)), m_descriptor(descriptor) {}

    QString m_path;
    int m_descriptor = -1;
    bool m_hasEntries = false;
};

} // namespace ondrix
