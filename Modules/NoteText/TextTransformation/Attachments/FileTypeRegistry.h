#pragma once
#include "OndrixNoteTextExport.h"
#include <QList>
#include <QString>
#include <QVariantMap>
#include <optional>
#include <variant>
#include "TextTransformation/Attachments/FileTypeRegistryError.h"

namespace ondrix {

/// The file types attachments can have, each with a description, icons and
/// the apps that own some of its extensions; read once from the framework's
/// resource "AttachmentTypes.json". It tells which representation best
/// describes a file with a given extension.
class ONDRIX_NOTE_TEXT_EXPORT FileTypeRegistry {
public:
    struct App {
        QString name;
        /// Thumbnail icon and icon inside text (artwork image names).
        QString iconIdentifier;
        QString inlineIconIdentifier;
        QString fileDescription;
        /// Lower-case path extensions.
        QList<QString> extensions;

        [[nodiscard]] QString localizedFileDescription() const;
        [[nodiscard]] QString localizedName() const;
        /// The members in order; `decoded` throws FileTypeRegistryError for a
        /// missing member or one of another type.
        [[nodiscard]] QVariantMap encoded() const;
        [[nodiscard]] static App decoded(const QVariant &value);
        friend bool operator==(const App &, const App &) = default;
    };

    struct AttachmentFileType {
        /// A description, or a localisation key that begins with "attachments.".
        QString genericDescription;
        QList<QString> genericExtensions;
        QString genericIconIdentifier;
        QString genericInlineIconIdentifier;
        /// In priority order.
        QList<App> apps;

        [[nodiscard]] QString localizedGenericDescription() const;
        [[nodiscard]] QVariantMap encoded() const;
        [[nodiscard]] static AttachmentFileType decoded(const QVariant &value);
        friend bool operator==(const AttachmentFileType &, const AttachmentFileType &) = default;
    };

    /// An app of a type, or the type itself.
    class Representation {
    public:
        explicit Representation(App app) : m_value(std::move(app)) {}
        explicit Representation(AttachmentFileType type) : m_value(std::move(type)) {}
        [[nodiscard]] const App *app() const { return std::get_if<App>(&m_value); }
        [[nodiscard]] const AttachmentFileType *generic() const { return std::get_if<AttachmentFileType>(&m_value); }
        /// The app's file description or the type's generic one, localised.
        [[nodiscard]] QString description() const;
        /// The thumbnail icon: the app's, else the type's.
        [[nodiscard]] QString iconIdentifier() const;
        /// The icon inside text: the app's, else the type's.
        [[nodiscard]] QString inlineIconIdentifier() const;

    private:
        std::variant<App, AttachmentFileType> m_value;
    };

    explicit FileTypeRegistry(QList<AttachmentFileType> availableFileTypes);
    /// The process's registry, made from the resource on first use. A
    /// missing or malformed resource is a programming error.
    [[nodiscard]] static const FileTypeRegistry &shared();
    /// The types of a JSON array; throws FileTypeRegistryError.
    [[nodiscard]] static QList<AttachmentFileType> decodedFileTypes(const QByteArray &json);

    [[nodiscard]] const QList<AttachmentFileType> &availableFileTypes() const { return m_availableFileTypes; }

    /// For a file without local data (no extension), the cloud file; for an
    /// extension, the first app of the first type that lists it, else the
    /// first type that lists it generically, else the attached file.
    [[nodiscard]] Representation bestRepresentation(const std::optional<QString> &forFileWithExtension) const;

private:
    QList<AttachmentFileType> m_availableFileTypes;
};

} // namespace ondrix
