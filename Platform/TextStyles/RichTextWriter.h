#pragma once
#include "OndrixPlatformExport.h"
#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

namespace platform {

class AttributedString;

/// What a rich-text document says about its pages. Margins are in points;
/// an absent margin is left to the reader's default.
struct ONDRIX_PLATFORM_EXPORT RichTextDocumentAttributes {
    std::optional<double> topMargin;
    std::optional<double> bottomMargin;
    std::optional<double> leftMargin;
    std::optional<double> rightMargin;
};

/// An RTF document of formatted text, readable by word processors and by
/// `attributedStringOfRichTextDocument`: the fonts of the runs (family,
/// size, bold, italic), underline, strikethrough, superscript and subscript,
/// baseline offsets, foreground colours (to 8 bits a component) and links
/// (as HYPERLINK fields); per paragraph its alignment, indents, spacing and
/// tab stops; paragraphs in the cells of a text table (`TextTableCell`) as rows
/// (`\trowd … \cell … \row`); the page margins of `attributes`. Paragraphs
/// end with \par, U+2028 becomes \line; every character outside ASCII is
/// written as \uN. Attachment characters (U+FFFC) have no RTF form and are
/// left out. The text is written as given: nothing it holds can end a group
/// or a field early.
[[nodiscard]] ONDRIX_PLATFORM_EXPORT QByteArray richTextDocument(const AttributedString &text, const RichTextDocumentAttributes &attributes = {});

/// A file of a rich-text package beside its text document.
struct ONDRIX_PLATFORM_EXPORT RichTextPackageFile {
    QString name;
    QByteArray contents;
    friend bool operator==(const RichTextPackageFile &, const RichTextPackageFile &) = default;
};

/// The files of an RTFD package: the text document, to be written as
/// "TXT.rtf", and one file per attachment character whose attachment is a
/// `FileTextAttachment` with contents, referred to from the text by a \NeXTGraphic group. File names
/// come from the attachments' preferred names, cut to one safe component
/// (no folder separators, never "." or ".." or "TXT.rtf") and made unique
/// in the package, so no attachment can write outside the package or over
/// another's file. Other attachment characters are left out.
struct ONDRIX_PLATFORM_EXPORT RichTextPackage {
    QByteArray textDocument;
    QList<RichTextPackageFile> files;
};
[[nodiscard]] ONDRIX_PLATFORM_EXPORT RichTextPackage richTextPackage(const AttributedString &text, const RichTextDocumentAttributes &attributes = {});

/// The name of the text document inside an RTFD package.
[[nodiscard]] ONDRIX_PLATFORM_EXPORT QString richTextPackageTextDocumentName();

} // namespace platform
