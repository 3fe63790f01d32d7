#pragma once
#include "OndrixLibraryExport.h"
#include <QString>
#include <QUrl>
#include <QVariantMap>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include "LibraryManager/IOComponentType.h"

namespace ondrix {

/// The keys of a mirror's property dictionary.
enum class LibraryMirrorProperty { identifier, label, url, libraryComponentType, options };

[[nodiscard]] ONDRIX_LIBRARY_EXPORT QString rawValue(LibraryMirrorProperty key);
[[nodiscard]] ONDRIX_LIBRARY_EXPORT std::optional<LibraryMirrorProperty> fromRawValue(std::type_identity<LibraryMirrorProperty>,
                                                                const QString &rawValue);

/// One folder outside the library that the mirror service keeps in step with
/// every project: its identity, a label for the user, the folder, the format
/// it is written in and read back from, and the options handed to the
/// exporter.
///
/// A mirror is shared by reference (`std::shared_ptr<LibraryMirror>`): the
/// service's list, the work it queues and the caller hold the same object.
/// Its fields may be read on the service's queues while the caller changes
/// them, so each access takes the mirror's own lock.
class ONDRIX_LIBRARY_EXPORT LibraryMirror {
public:
    using Property = LibraryMirrorProperty;

    /// A fresh upper-case UUID as identifier, every other field absent.
    LibraryMirror();
    LibraryMirror(const QString &identifier, const QString &label, const QUrl &url,
                  IOComponentType libraryComponentType, const std::optional<QVariantMap> &options);
    LibraryMirror(const LibraryMirror &other);
    LibraryMirror &operator=(const LibraryMirror &other);
    ~LibraryMirror();

    /// A new mirror from a dictionary: `LibraryMirror()` and `setPropertyValues`.
    [[nodiscard]] static LibraryMirror withPropertyDictionary(const QVariantMap &dictionary);

    [[nodiscard]] QString identifier() const;
    void setIdentifier(const QString &identifier);
    [[nodiscard]] std::optional<QString> label() const;
    void setLabel(const std::optional<QString> &label);
    [[nodiscard]] std::optional<QUrl> url() const;
    void setUrl(const std::optional<QUrl> &url);
    [[nodiscard]] std::optional<IOComponentType> libraryComponentType() const;
    void setLibraryComponentType(const std::optional<IOComponentType> &type);
    [[nodiscard]] std::optional<QVariantMap> options() const;
    void setOptions(const std::optional<QVariantMap> &options);

    /// "identifier" always; "label", "url" (the URL's encoded text),
    /// "libraryComponentType" (its raw value) and "options" only when
    /// present, so the dictionary is always a valid property list.
    [[nodiscard]] QVariantMap propertyDictionary() const;
    /// Reads the five keys; a missing key, or a value of the wrong kind,
    /// leaves the field as it is, and a type number that names no format
    /// gives no type.
    void setPropertyValues(const QVariantMap &dictionary);
    [[nodiscard]] QString debugDescription() const;

    /// Same identifier and equal dictionaries.
    friend ONDRIX_LIBRARY_EXPORT bool operator==(const LibraryMirror &a, const LibraryMirror &b);
    /// By identifier text (code-unit order: "A" < "B" < "a").
    friend ONDRIX_LIBRARY_EXPORT bool operator<(const LibraryMirror &a, const LibraryMirror &b);
    friend bool operator>(const LibraryMirror &a, const LibraryMirror &b) { return b < a; }
    friend bool operator<=(const LibraryMirror &a, const LibraryMirror &b) { return !(b < a); }
    friend bool operator>=(const LibraryMirror &a, const LibraryMirror &b) { return !(a < b); }

private:
    mutable std::mutex m_mutex;
    QString m_identifier;
    std::optional<QString> m_label;
    std::optional<QUrl> m_url;
    std::optional<IOComponentType> m_libraryComponentType;
    std::optional<QVariantMap> m_options;
};

/// From the identifier alone, so that a mirror whose label changed hashes alike.
[[nodiscard]] ONDRIX_LIBRARY_EXPORT size_t qHash(const LibraryMirror &mirror, size_t seed = 0);

} // namespace ondrix
