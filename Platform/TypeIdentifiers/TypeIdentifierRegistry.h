#pragma once
#include "OndrixPlatformExport.h"
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

namespace platform {

/// One declared type: its identifier, the types it conforms to directly, and
/// the file-name extensions and MIME types that name it, preferred first.
/// `namingExtension` is the extension a file of the type (or of a type below
/// it that declares none) is named by although the extension does not name
/// the type: plain "public.text" files are ".txt", which names plain text.
struct ONDRIX_PLATFORM_EXPORT TypeIdentifierDeclaration {
    QString identifier;
    QStringList conformsTo;
    QStringList filenameExtensions;
    QStringList mimeTypes;
    QString namingExtension;
};

/// The uniform type identifiers this system meets (text, links, images,
/// documents, archives, audio and video) with their conformance. Lookups
/// compare identifiers, extensions and MIME types without regard to case,
/// as type identifiers are matched everywhere else. A type the table lacks
/// conforms only to itself; MIME types and extensions the table lacks are
/// looked up in the shared MIME database, so "text/x-csrc" or ".odt" still
/// find a declared type through their aliases and parents where one fits.
class ONDRIX_PLATFORM_EXPORT TypeIdentifierRegistry {
public:
    static const TypeIdentifierRegistry &shared();

    [[nodiscard]] std::optional<TypeIdentifierDeclaration> declaration(const QString &typeIdentifier) const;

    /// Whether `type` is `to` or declares it among its ancestors.
    [[nodiscard]] bool conforms(const QString &type, const QString &to) const;

    /// The first declared extension; for a type that declares none but a MIME
    /// type, the MIME database's preferred suffix of it.
    [[nodiscard]] std::optional<QString> preferredFilenameExtension(const QString &typeIdentifier) const;
    [[nodiscard]] std::optional<QString> preferredMIMEType(const QString &typeIdentifier) const;
    /// The extension to name a file of the type by: the preferred one, else
    /// the type's naming extension, else that of the nearest type it conforms
    /// to (breadth-first over the declared parents). None for a type the
    /// table lacks or that nothing names.
    [[nodiscard]] std::optional<QString> namingFilenameExtension(const QString &typeIdentifier) const;

    /// The declared type of a file-name extension ("JPG" gives "public.jpeg");
    /// none for an extension that names no declared type.
    [[nodiscard]] std::optional<QString> typeIdentifierForFilenameExtension(const QString &extension) const;
    [[nodiscard]] std::optional<QString> typeIdentifierForMIMEType(const QString &mimeType) const;

    TypeIdentifierRegistry(const TypeIdentifierRegistry &) = delete;
    TypeIdentifierRegistry &operator=(const TypeIdentifierRegistry &) = delete;
    ~TypeIdentifierRegistry();

private:
    TypeIdentifierRegistry();
    struct Tables;
    std::unique_ptr<Tables> d;
};

} // namespace platform
