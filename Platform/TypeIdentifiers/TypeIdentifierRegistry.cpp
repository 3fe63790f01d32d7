#include "Platform/TypeIdentifiers/TypeIdentifierRegistry.h"

#include <QHash>
#include <QMimeDatabase>
#include <QMimeType>
#include <QSet>
#include <vector>

namespace platform {

namespace {

using Declaration = TypeIdentifierDeclaration;

// The table: every identifier once, parents before children is not needed
// (conformance is resolved by walking the declared parents).
std::vector<Declaration> declarations() {
    const auto l = [](std::initializer_list<const char *> items) {
        QStringList list;
        for (const char *item : items)
            list.append(QString::fromLatin1(item));
        return list;
    };
    const auto d = [&](const char *identifier, std::initializer_list<const char *> parents,
                       std::initializer_list<const char *> extensions, std::initializer_list<const char *> mimeTypes,
                       const char *namingExtension = "") {
        return Declaration{QString::fromLatin1(identifier), l(parents), l(extensions), l(mimeTypes),
                           QString::fromLatin1(namingExtension)};
    };
    return {
        // Roots and abstract kinds
        d("public.item", {}, {}, {}),
        d("public.content", {}, {}, {}),
        d("public.composite-content", {"public.content"}, {}, {}),
        d("public.data", {"public.item"}, {}, {"application/octet-stream"}),
        d("public.directory", {"public.item"}, {}, {"inode/directory"}),
        d("public.folder", {"public.directory"}, {}, {}),
        d("com.apple.package", {"public.directory"}, {}, {}),
        d("public.url", {"public.data"}, {}, {}),
        d("public.file-url", {"public.url"}, {}, {}),
        d("public.url-name", {"public.data"}, {}, {}),
        d("public.archive", {"public.data"}, {}, {}),
        d("public.audiovisual-content", {"public.data", "public.content"}, {}, {}),
        d("public.audio", {"public.audiovisual-content"}, {}, {}),
        d("public.movie", {"public.audiovisual-content"}, {}, {}),
        d("public.image", {"public.data", "public.content"}, {}, {}),
        // Text
        // Any text is stored as ".txt" where its own type names no extension.
        d("public.text", {"public.data", "public.content"}, {}, {}, "txt"),
        d("public.plain-text", {"public.text"}, {"txt", "text"}, {"text/plain"}),
        d("public.utf8-plain-text", {"public.plain-text"}, {}, {"text/plain;charset=utf-8"}),
        d("public.utf16-plain-text", {"public.plain-text"}, {}, {}),
        d("public.utf16-external-plain-text", {"public.plain-text"}, {}, {}),
        d("public.rtf", {"public.text"}, {"rtf"}, {"text/rtf", "application/rtf"}),
        d("com.apple.rtfd", {"com.apple.package", "public.composite-content"}, {"rtfd"}, {}),
        // A flat rich-text package is named as the package it flattens.
        d("com.apple.flat-rtfd", {"public.data", "public.composite-content"}, {}, {}, "rtfd"),
        d("com.apple.uikit.attributedstring", {"public.data"}, {}, {}),
        d("public.html", {"public.text"}, {"html", "htm"}, {"text/html"}),
        d("public.xml", {"public.text"}, {"xml"}, {"application/xml", "text/xml"}),
        d("public.json", {"public.text"}, {"json"}, {"application/json"}),
        d("net.daringfireball.markdown", {"public.plain-text"}, {"md", "markdown", "mdown", "mkdn", "mkd"},
          {"text/markdown"}),
        d("public.source-code", {"public.plain-text"}, {}, {}),
        d("public.script", {"public.source-code"}, {}, {}),
        d("com.netscape.javascript-source", {"public.script"}, {"js"},
          {"text/javascript", "application/javascript"}),
        d("public.shell-script", {"public.script"}, {"sh"}, {"application/x-shellscript"}),
        d("public.python-script", {"public.script"}, {"py"}, {"text/x-python"}),
        d("public.c-source", {"public.source-code"}, {"c"}, {"text/x-csrc"}),
        d("public.c-header", {"public.source-code"}, {"h"}, {"text/x-chdr"}),
        d("public.c-plus-plus-source", {"public.source-code"}, {"cpp", "cc", "cxx"}, {"text/x-c++src"}),
        d("public.comma-separated-values-text", {"public.plain-text"}, {"csv"}, {"text/csv"}),
        d("public.tab-separated-values-text", {"public.plain-text"}, {"tsv"}, {"text/tab-separated-values"}),
        d("public.vcard", {"public.text"}, {"vcf", "vcard"}, {"text/vcard", "text/x-vcard"}),
        d("com.apple.ical.ics", {"public.text"}, {"ics"}, {"text/calendar"}),
        d("public.email-message", {"public.data", "public.content"}, {"eml"}, {"message/rfc822"}),
        // Images
        d("public.jpeg", {"public.image"}, {"jpg", "jpeg", "jpe"}, {"image/jpeg"}),
        d("public.png", {"public.image"}, {"png"}, {"image/png"}),
        d("com.compuserve.gif", {"public.image"}, {"gif"}, {"image/gif"}),
        d("public.tiff", {"public.image"}, {"tiff", "tif"}, {"image/tiff"}),
        d("public.heif-standard", {"public.image"}, {}, {}),
        d("public.heic", {"public.heif-standard"}, {"heic"}, {"image/heic"}),
        d("public.heif", {"public.heif-standard"}, {"heif"}, {"image/heif"}),
        d("org.webmproject.webp", {"public.image"}, {"webp"}, {"image/webp"}),
        d("com.microsoft.bmp", {"public.image"}, {"bmp"}, {"image/bmp"}),
        d("com.microsoft.ico", {"public.image"}, {"ico"}, {"image/vnd.microsoft.icon", "image/x-icon"}),
        d("public.svg-image", {"public.image", "public.xml"}, {"svg"}, {"image/svg+xml"}),
        // Documents
        d("com.adobe.pdf", {"public.data", "public.composite-content"}, {"pdf"}, {"application/pdf"}),
        d("com.microsoft.word.doc", {"public.data", "public.composite-content"}, {"doc"}, {"application/msword"}),
        d("org.openxmlformats.wordprocessingml.document", {"public.zip-archive", "public.composite-content"},
          {"docx"}, {"application/vnd.openxmlformats-officedocument.wordprocessingml.document"}),
        d("com.microsoft.excel.xls", {"public.data", "public.composite-content"}, {"xls"},
          {"application/vnd.ms-excel"}),
        d("org.openxmlformats.spreadsheetml.sheet", {"public.zip-archive", "public.composite-content"}, {"xlsx"},
          {"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"}),
        d("com.microsoft.powerpoint.ppt", {"public.data", "public.composite-content"}, {"ppt"},
          {"application/vnd.ms-powerpoint"}),
        d("org.openxmlformats.presentationml.presentation", {"public.zip-archive", "public.composite-content"},
          {"pptx"}, {"application/vnd.openxmlformats-officedocument.presentationml.presentation"}),
        d("org.oasis-open.opendocument.text", {"public.zip-archive", "public.composite-content"}, {"odt"},
          {"application/vnd.oasis.opendocument.text"}),
        d("com.apple.keynote.key", {"public.data", "public.composite-content"}, {"key"}, {}),
        d("com.apple.iwork.pages.pages", {"public.data", "public.composite-content"}, {"pages"}, {}),
        d("com.apple.iwork.numbers.numbers", {"public.data", "public.composite-content"}, {"numbers"}, {}),
        // Archives
        d("public.zip-archive", {"public.archive"}, {"zip"}, {"application/zip"}),
        d("org.gnu.gnu-zip-archive", {"public.archive"}, {"gz", "gzip"}, {"application/gzip"}),
        d("public.tar-archive", {"public.archive"}, {"tar"}, {"application/x-tar"}),
        // Audio and video
        d("public.mp3", {"public.audio"}, {"mp3"}, {"audio/mpeg"}),
        d("public.mpeg-4-audio", {"public.audio"}, {"m4a"}, {"audio/mp4"}),
        d("com.microsoft.waveform-audio", {"public.audio"}, {"wav"}, {"audio/wav", "audio/x-wav"}),
        d("public.aiff-audio", {"public.audio"}, {"aiff", "aif"}, {"audio/aiff", "audio/x-aiff"}),
        d("public.mpeg-4", {"public.movie"}, {"mp4"}, {"video/mp4"}),
        d("com.apple.quicktime-movie", {"public.movie"}, {"mov", "qt"}, {"video/quicktime"}),
        d("public.avi", {"public.movie"}, {"avi"}, {"video/x-msvideo", "video/avi"}),
    };
}

} // namespace

struct TypeIdentifierRegistry::Tables {
    std::vector<Declaration> declarations;
    QHash<QString, qsizetype> byIdentifier;      // lower-case identifier
    QHash<QString, qsizetype> byExtension;       // lower-case extension, first declaration wins
    QHash<QString, qsizetype> byMIMEType;        // lower-case MIME type, first declaration wins
    // Every lower-case ancestor of each declaration, worked out once: the
    // decoders ask for conformance for every representation of every type
    // they try, so the question must cost a lookup, not a walk.
    std::vector<QSet<QString>> ancestors;
    QMimeDatabase mimeDatabase;

    const Declaration *find(const QString &identifier) const {
        const auto found = byIdentifier.constFind(identifier.toLower());
        return found == byIdentifier.cend() ? nullptr : &declarations[std::size_t(*found)];
    }
};

TypeIdentifierRegistry::TypeIdentifierRegistry() : d(std::make_unique<Tables>()) {
    d->declarations = declarations();
    for (qsizetype index = 0; index < qsizetype(d->declarations.size()); ++index) {
        const Declaration &declaration = d->declarations[std::size_t(index)];
        d->byIdentifier.insert(declaration.identifier.toLower(), index);
        for (const QString &extension : declaration.filenameExtensions) {
            if (!d->byExtension.contains(extension.toLower()))
                d->byExtension.insert(extension.toLower(), index);
        }
        for (const QString &mimeType : declaration.mimeTypes) {
            if (!d->byMIMEType.contains(mimeType.toLower()))
                d->byMIMEType.insert(mimeType.toLower(), index);
        }
    }
    d->ancestors.reserve(d->declarations.size());
    for (const Declaration &declaration : d->declarations) {
        // Breadth-first over the declared parents; the visited set keeps a
        // mistaken cycle in the table from looping.
        QSet<QString> found;
        QStringList pending = declaration.conformsTo;
        while (!pending.isEmpty()) {
            const QString current = pending.takeFirst().toLower();
            if (found.contains(current))
                continue;
            found.insert(current);
            if (const Declaration *parent = d->find(current))
                pending += parent->conformsTo;
        }
        d->ancestors.push_back(std::move(found));
    }
}

TypeIdentifierRegistry::~TypeIdentifierRegistry() = default;

const TypeIdentifierRegistry &TypeIdentifierRegistry::shared() {
    static const TypeIdentifierRegistry registry;
    return registry;
}

std::optional<TypeIdentifierDeclaration> TypeIdentifierRegistry::declaration(const QString &typeIdentifier) const {
    if (const Declaration *found = d->find(typeIdentifier))
        return *found;
    return std::nullopt;
}

bool TypeIdentifierRegistry::conforms(const QString &type, const QString &to) const {
    if (type.compare(to, Qt::CaseInsensitive) == 0)
        return true;
    const auto found = d->byIdentifier.constFind(type.toLower());
    if (found == d->byIdentifier.cend())
        return false;
    return d->ancestors[std::size_t(*found)].contains(to.toLower());
}

std::optional<QString> TypeIdentifierRegistry::preferredFilenameExtension(const QString &typeIdentifier) const {
    const Declaration *declaration = d->find(typeIdentifier);
    if (!declaration)
        return std::nullopt;
    if (!declaration->filenameExtensions.isEmpty())
        return declaration->filenameExtensions.first();
    for (const QString &mimeName : declaration->mimeTypes) {
        const QMimeType mimeType = d->mimeDatabase.mimeTypeForName(mimeName.section(u';', 0, 0));
        if (mimeType.isValid() && !mimeType.preferredSuffix().isEmpty())
            return mimeType.preferredSuffix();
    }
    return std::nullopt;
}

std::optional<QString> TypeIdentifierRegistry::namingFilenameExtension(const QString &typeIdentifier) const {
    const Declaration *declaration = d->find(typeIdentifier);
    if (!declaration)
        return std::nullopt;
    if (std::optional<QString> preferred = preferredFilenameExtension(typeIdentifier))
        return preferred;
    QSet<QString> visited;
    QList<const Declaration *> pending{declaration};
    while (!pending.isEmpty()) {
        const Declaration *current = pending.takeFirst();
        if (!current->namingExtension.isEmpty())
            return current->namingExtension;
        for (const QString &parent : current->conformsTo) {
            const Declaration *found = d->find(parent);
            if (found && !visited.contains(found->identifier)) {
                visited.insert(found->identifier);
                pending.append(found);
            }
        }
    }
    return std::nullopt;
}

std::optional<QString> TypeIdentifierRegistry::preferredMIMEType(const QString &typeIdentifier) const {
    const Declaration *declaration = d->find(typeIdentifier);
    if (!declaration || declaration->mimeTypes.isEmpty())
        return std::nullopt;
    return declaration->mimeTypes.first();
}

std::optional<QString> TypeIdentifierRegistry::typeIdentifierForFilenameExtension(const QString &extension) const {
    if (extension.isEmpty())
        return std::nullopt;
    const auto found = d->byExtension.constFind(extension.toLower());
    if (found != d->byExtension.cend())
        return d->declarations[std::size_t(*found)].identifier;
    // The MIME database knows many more suffixes; take its answer when the
    // MIME type (or one of its parents) is declared here.
    const QList<QMimeType> candidates = d->mimeDatabase.mimeTypesForFileName(QStringLiteral("file.") + extension);
    for (const QMimeType &candidate : candidates) {
        if (candidate.isDefault())
            continue;
        if (std::optional<QString> type = typeIdentifierForMIMEType(candidate.name()))
            return type;
    }
    return std::nullopt;
}

std::optional<QString> TypeIdentifierRegistry::typeIdentifierForMIMEType(const QString &mimeType) const {
    const QString name = mimeType.trimmed().toLower();
    if (name.isEmpty())
        return std::nullopt;
    const auto found = d->byMIMEType.constFind(name);
    if (found != d->byMIMEType.cend())
        return d->declarations[std::size_t(*found)].identifier;
    const QMimeType known = d->mimeDatabase.mimeTypeForName(name.section(u';', 0, 0));
    if (!known.isValid())
        return std::nullopt;
    QStringList names{known.name()};
    names += known.aliases();
    for (const QString &candidate : std::as_const(names)) {
        const auto alias = d->byMIMEType.constFind(candidate.toLower());
        if (alias != d->byMIMEType.cend())
            return d->declarations[std::size_t(*alias)].identifier;
    }
    // A parent MIME type ("text/x-csrc" is "text/plain") gives the nearest
    // declared kind; the generic "application/octet-stream" names no type.
    for (const QString &parent : known.parentMimeTypes()) {
        if (parent == QLatin1String("application/octet-stream"))
            continue;
        if (std::optional<QString> type = typeIdentifierForMIMEType(parent))
            return type;
    }
    return std::nullopt;
}

} // namespace platform
