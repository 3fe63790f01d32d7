#pragma once
#include "OndrixShareKitExport.h"
#include <QList>
#include <QString>
#include <QStringList>
#include <variant>
#include "Platform/Extensions/ExtensionItem.h"

namespace ondrix {

/// The share program's command line turned into the items another program
/// would have shared:
///
///   --item                 starts a new item (options before the first one
///                          fill an implicit first item)
///   --title T              the item's title
///   --content-text T       the item's content text (a caption)
///   --text T               an attachment holding plain text
///   --url U [--url-label T] an attachment holding a link, with the text that
///                          the sharing program showed for it
///   --file P [--type UTI]  an attachment holding a file, under the type of its
///                          extension unless one is given
///   --image P              an attachment holding a picture file
///   --rtf P                an attachment holding the formatted text of a
///                          rich-text file (inserted as text, not as a file)
///   --input F              more items from a JSON manifest ("-" reads it from
///                          standard input); relative paths in it are taken
///                          from the manifest's folder. Only a regular file or
///                          "-" is read, of at most `maximumManifestSize` bytes
///   bare arguments         each one item with one link or file, as a desktop
///                          entry's %U passes them
///
/// Files are checked when the line is read: a missing file is an error, not
/// an item that silently decodes to nothing.
class ONDRIX_SHARE_KIT_EXPORT ShareCommandLine {
public:
    struct Failure {
        QString message;
    };
    struct Help {};
    using Result = std::variant<QList<platform::ExtensionItem>, Help, Failure>;

    /// `arguments` without the program name.
    [[nodiscard]] static Result parse(const QStringList &arguments);
    /// Items of a manifest's JSON text; relative paths resolve against `folder`.
    [[nodiscard]] static Result parseManifest(const QByteArray &json, const QString &folder);
    [[nodiscard]] static QString usage();

    /// The largest manifest read (pictures travel in it as base64).
    static constexpr qint64 maximumManifestSize = 64LL * 1024 * 1024;
};

} // namespace ondrix
