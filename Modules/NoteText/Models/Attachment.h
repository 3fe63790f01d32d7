#pragma once
#include "OndrixNoteTextExport.h"
#include <QList>
#include <QSharedDataPointer>
#include <QString>
#include <QVariantMap>
#include <QtGlobal>
#include <optional>
#include <type_traits>

QT_BEGIN_NAMESPACE
class QUrl;
QT_END_NAMESPACE

namespace orvex {
class MergeContext;
}

namespace ondrix {

enum class AttachmentProperty {
    identifier,
    storeIdentifier,
    parentIdentifier,
    sectionIdentifier,
    blobIdentifier,
    name,
    mimeType,
    originalFilename,
    displayStyle,
    displaySize,
    canBeFullSize,
    fileSize,
    markedDeleted,
};
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT QString rawValue(AttachmentProperty key);
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT std::optional<AttachmentProperty> fromRawValue(std::type_identity<AttachmentProperty>,
                                                             const QString &rawValue);

class AttachmentProperties;

/// A file attached to a paragraph. The record holds what the note needs to
/// show and find the file; the bytes live in the project's store as a blob
/// named `blobFilename()`. The paragraph stamps its store, note and parent
/// identifiers.
class ONDRIX_NOTE_TEXT_EXPORT Attachment {
public:
    /// How the attachment is presented in the note. `inline_` is the case
    /// named "inline" (a reserved word here).
    enum class DisplayStyle : qint64 { fullWidth = 0, thumbnail = 1, thumbnailWithDetails = 2, inline_ = 3 };
    friend qint64 rawValue(DisplayStyle style) { return qint64(style); }
    friend ONDRIX_NOTE_TEXT_EXPORT std::optional<DisplayStyle> fromRawValue(std::type_identity<DisplayStyle>, qint64 rawValue);
    [[nodiscard]] static const QList<DisplayStyle> &allDisplayStyles();

    /// The size of the presentation; raw values are fractions of the full
    /// size (0.25, 0.5, 0.75, 1.0), matched exactly.
    enum class DisplaySize { tiny, small, medium, large };
    friend ONDRIX_NOTE_TEXT_EXPORT float rawValue(DisplaySize size);
    friend ONDRIX_NOTE_TEXT_EXPORT std::optional<DisplaySize> fromRawValue(std::type_identity<DisplaySize>, float rawValue);
    [[nodiscard]] static const QList<DisplaySize> &allDisplaySizes();
    /// A size from the words and numbers users type ("Tiny", "25%", "0.25",
    /// "100"), compared after lower-casing; anything else gives none.
    [[nodiscard]] static std::optional<DisplaySize> displaySizeWithString(const QString &string);

    /// Fresh identifier and blob identifier, the localised default name, a
    /// large thumbnail with details that may be shown at full size.
    Attachment();
    /// Replaces the identifier and blob identifier; absent parents stay absent.
    Attachment(const QString &identifier, const QString &blobIdentifier, const std::optional<QString> &parentIdentifier,
               const std::optional<QString> &sectionIdentifier);
    Attachment(const Attachment &);
    Attachment(Attachment &&) noexcept;
    Attachment &operator=(const Attachment &);
    Attachment &operator=(Attachment &&) noexcept;
    ~Attachment();

    [[nodiscard]] static Attachment withPropertyDictionary(const QVariantMap &dictionary);

    [[nodiscard]] QString identifier() const;
    void setIdentifier(const QString &identifier);
    [[nodiscard]] std::optional<QString> storeIdentifier() const;
    void setStoreIdentifier(const std::optional<QString> &storeIdentifier);
    [[nodiscard]] std::optional<QString> sectionIdentifier() const;
    void setSectionIdentifier(const std::optional<QString> &sectionIdentifier);
    [[nodiscard]] std::optional<QString> parentIdentifier() const;
    void setParentIdentifier(const std::optional<QString> &parentIdentifier);
    [[nodiscard]] QString blobIdentifier() const;
    void setBlobIdentifier(const QString &blobIdentifier);
    [[nodiscard]] QString name() const;
    void setName(const QString &name);
    [[nodiscard]] std::optional<QString> mimeType() const;
    void setMimeType(const std::optional<QString> &mimeType);
    [[nodiscard]] DisplayStyle displayStyle() const;
    void setDisplayStyle(DisplayStyle displayStyle);
    [[nodiscard]] DisplaySize displaySize() const;
    void setDisplaySize(DisplaySize displaySize);
    [[nodiscard]] bool canBeFullSize() const;
    void setCanBeFullSize(bool canBeFullSize);
    [[nodiscard]] quint64 fileSize() const;
    void setFileSize(quint64 fileSize);
    [[nodiscard]] std::optional<QString> originalFilename() const;
    void setOriginalFilename(const std::optional<QString> &originalFilename);
    [[nodiscard]] bool markedDeleted() const;
    void setMarkedDeleted(bool markedDeleted);

    /// The blob identifier, followed by "." and the original file's extension
    /// when there is an original file name (a lone "." when it has none).
    /// Synced and imported data can hold any text here: check it with
    /// `isSafeBlobFilename` before it names a file.
    [[nodiscard]] QString blobFilename() const;
    /// The extension of `originalFilename` (possibly empty); none without one.
    [[nodiscard]] std::optional<QString> pathExtension() const;

    /// "<identifier>.<extension of the URL's path>".
    [[nodiscard]] static QString blobFilename(const QString &forIdentifier, const QUrl &sourcedFrom);
    /// "<identifier>.<preferred extension of the type identifier>", or the
    /// identifier alone when the type is unknown.
    [[nodiscard]] static QString blobFilename(const QString &forIdentifier, const QString &mimeType);

    /// Whether a blob file name is one safe path component: not empty, not
    /// "." or "..", without "/" or NUL. Blob identifiers and original file
    /// names come from synced and imported data, so a store refuses every
    /// other name instead of reading or writing outside its blob folder.
    [[nodiscard]] static bool isSafeBlobFilename(const QString &name);

    [[nodiscard]] QVariantMap propertyDictionary() const;
    void setPropertyValues(const QVariantMap &dictionary);

    /// "Attachment - <identifier> - <name>: <blob filename>)".
    [[nodiscard]] QString description() const;
    [[nodiscard]] QString debugDescription() const;

    /// A whole-attachment merge; only when both sides changed it are the
    /// fields merged one by one (the file size: the first that is not 0).
    [[nodiscard]] Attachment merged(const Attachment &counterpart, const Attachment &commonAncestor,
                                    orvex::MergeContext *context = nullptr) const;
    /// Reports nothing; in particular it never deletes blobs.
    void deleteObsoleteValues(const Attachment &ancestor, orvex::MergeContext &context) const;

    friend ONDRIX_NOTE_TEXT_EXPORT bool operator==(const Attachment &a, const Attachment &b);
    /// Identifiers in code-unit order; the name plays no part.
    friend ONDRIX_NOTE_TEXT_EXPORT bool operator<(const Attachment &a, const Attachment &b);
    friend bool operator>(const Attachment &a, const Attachment &b) { return b < a; }
    friend bool operator<=(const Attachment &a, const Attachment &b) { return !(b < a); }
    friend bool operator>=(const Attachment &a, const Attachment &b) { return !(a < b); }

    [[nodiscard]] bool sharesStorage(const Attachment &other) const { return d == other.d; }

private:
    QSharedDataPointer<AttachmentProperties> d;
};

[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT size_t qHash(const Attachment &attachment, size_t seed = 0);

} // namespace ondrix
