#pragma once
#include "OrvexFoundationExport.h"
#include <QList>
#include <QString>
#include <QUrl>
#include <memory>
#include <utility>
#include "OrvexFoundation/KeyValueStore/ChangeRecord.h"
#include "OrvexFoundation/KeyValueStore/NewStoreFileHold.h"

namespace orvex {

/// The database file of a store that is not there yet, made whole with
/// other devices' changes (as ChangeLogStore::makeWithChanges makes it) and
/// flushed, but not yet in place: it lies beside the store folders under a
/// hidden name, which no store listing takes for a store, so the store does
/// not exist until `putInPlace`. This lets a download make the next store's
/// file while the store before is still being recorded, and still make each
/// store appear only after what must come before it. A file never put in
/// place is removed with its object.
class ORVEX_FOUNDATION_EXPORT PreparedStoreFile {
public:
    using ChangesByDevice = QList<std::pair<QString, QList<ChangeRecord>>>;

    /// Makes the file for the store over the local folder URL `location`
    /// (neither the folder nor the file is made). Throws ChangeLogStoreError
    /// as makeWithChanges does; nothing is then left behind.
    [[nodiscard]] static std::unique_ptr<PreparedStoreFile> make(const QUrl &location, const ChangesByDevice &changesByDevice);
    ~PreparedStoreFile();
    PreparedStoreFile(const PreparedStoreFile &) = delete;
    PreparedStoreFile &operator=(const PreparedStoreFile &) = delete;

    [[nodiscard]] QUrl location() const { return QUrl::fromLocalFile(m_folder); }
    /// Makes the store's folder and links the file in as its database
    /// file, flushing the folder; true when it was put there. False, with
    /// the prepared file dropped, when a database file is there already
    /// (that one stays) or it was put in place before. Throws
    /// ChangeLogStoreError for a folder or file that cannot be made.
    bool putInPlace();

private:
    PreparedStoreFile(QString folder, QString made, detail::NewStoreFileHold hold)
        : m_folder(std::move(folder)), m_made(std::move(made)), m_hold(std::move(hold)) {}
    QString m_folder;
    QString m_made;   ///< empty once put in place or dropped
    /// Tells a sweep for crashes' leftovers that the file is still wanted.
    detail::NewStoreFileHold m_hold;
};

} // namespace orvex
