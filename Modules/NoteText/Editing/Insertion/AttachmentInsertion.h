#pragma once
#include "OndrixNoteTextExport.h"
#include <QByteArray>
#include <QString>
#include <optional>
#include "Models/Attachment.h"
#include "Models/InlineMetadata.h"
#include "Editing/Insertion/BlobSink.h"
#include "Platform/Values/AttributedString.h"

namespace platform {
class Image;
}

namespace ondrix {

// Inserting a picture, file data or a file into note text: the file becomes
// a blob of the store, named "<blob identifier>.<its extension>", and the
// text one attachment character (U+FFFC) carrying the existing attributes
// (typically the typing attributes) and the attachment's inline metadata.
// Without a store, or when a step fails (logged as "Failed to import image",
// "Failed to paste data" or "Could not import file blob"), the result is the
// empty string.
//
// Pictures and data are first written in a private folder made for the one
// call (mode 0700, removed afterwards) under the last path component of the
// given name only, so a name from outside can neither reach another folder
// nor meet a concurrent insertion's file.

/// The picture as JPEG (quality 0.9) under its name ("Image" when it has
/// none; ".jpeg" added when the name has no extension).
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT platform::AttributedString attributedStringForInserting(
    const platform::Image &image, const std::optional<QString> &name, Attachment::DisplayStyle displayStyle,
    Attachment::DisplaySize displaySize, BlobSink *into, const platform::Attributes &existingAttributes);

/// The bytes under the name ("Data" when nothing of it is usable) and the
/// type's preferred extension, if it has one.
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT platform::AttributedString attributedStringForInsertingFileData(
    const QByteArray &fileData, const QString &utiString, const QString &filenameWithoutExtension,
    Attachment::DisplayStyle displayStyle, Attachment::DisplaySize displaySize, BlobSink *into,
    const platform::Attributes &existingAttributes);

/// The file, described by fresh identifiers, its name, size and whether it
/// can be shown as a picture.
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT platform::AttributedString attributedStringForInsertingFile(
    const QString &path, Attachment::DisplayStyle displayStyle, Attachment::DisplaySize displaySize, BlobSink *into,
    const platform::Attributes &existingAttributes);

/// A shared file, copied once from where it is, described under `name` (the
/// file's own base name when empty) with the file's own extension.
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT platform::AttributedString attributedStringForInsertingSharedFile(
    const QString &path, const QString &name, Attachment::DisplayStyle displayStyle,
    Attachment::DisplaySize displaySize, BlobSink *into, const platform::Attributes &existingAttributes);

/// The file under a ready description.
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT platform::AttributedString attributedStringForInsertingFile(
    const QString &path, const InlineMetadata::AttachmentInfo &info, BlobSink *into,
    const platform::Attributes &existingAttributes);

/// One file name component from outside text: its last path component,
/// without NUL characters; empty when nothing safe is left ("", ".", "..").
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT QString safeFileNameComponent(const QString &name);

} // namespace ondrix
