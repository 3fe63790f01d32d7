#pragma once
#include "OndrixNoteTextExport.h"
#include <QString>
#include <memory>
#include <optional>

namespace orvex {
class TemporaryDirectory;
} // namespace orvex

namespace ondrix {

/// Where an editor hands out read-only copies of attachment files: one
/// folder readable only by this user, made on first use, with a new folder
/// inside it for every copy so that copies never meet. Attachment contents
/// must not outlive the editor in shared temporary space: the whole folder
/// goes when this object does.
class ONDRIX_NOTE_TEXT_EXPORT AttachmentCopyFolder {
public:
    AttachmentCopyFolder();
    AttachmentCopyFolder(const AttachmentCopyFolder &) = delete;
    AttachmentCopyFolder &operator=(const AttachmentCopyFolder &) = delete;
    ~AttachmentCopyFolder();

    /// A new, empty folder for one copy; throws orvex::Error when none can be made.
    [[nodiscard]] QString newFolder();
    /// The folder holding all copies; none before the first copy.
    [[nodiscard]] std::optional<QString> rootPath() const;
    /// Removes every copy, locked or not.
    void removeAll();

    /// A name for a copy from an attachment's (synced) name and original
    /// file name: "/" becomes ":", NUL characters go, an over-long name is
    /// shortened, and an empty one becomes "Attachment"; then ".", then the
    /// original file name's extension (nothing without one).
    [[nodiscard]] static QString fileName(const QString &attachmentName, const std::optional<QString> &originalFilename);
    /// Makes a file read-only for everyone ("immutable").
    static bool lock(const QString &path);
    /// Makes a locked file writable by its owner again.
    static bool unlock(const QString &path);

private:
    std::unique_ptr<orvex::TemporaryDirectory> m_root;
};

} // namespace ondrix
