#pragma once
#include "OndrixLibraryExport.h"
#include <QString>
#include <QStringList>
#include <QUrl>
#include <concepts>
#include "LibraryManager/Preferences/PreferenceKey.h"

namespace ondrix {

/// An installed app extension of the library: its own private root under
/// "Extensions" beside the main application's root, and its own device.
///
/// An extension writes the shared stores itself and tells the main
/// application which stores it changed through a list in the shared
/// preference suite, under "storesAlteredBy" + its folder name with the
/// first letter in upper case. Both sides form the key with
/// `alteredStoresKey`, and both change the list only through the suite's
/// atomic read-modify-write, so no identifier is lost when the extension
/// adds one while the main application takes the list over.
class ONDRIX_LIBRARY_EXPORT Extension {
public:
    Extension(QString name, QString deviceIdentifier, QUrl root);

    /// The extension's folder name: the last component of its private root.
    [[nodiscard]] const QString &name() const { return m_name; }
    [[nodiscard]] const QString &deviceIdentifier() const { return m_deviceIdentifier; }
    [[nodiscard]] const QUrl &root() const { return m_root; }

    /// The shared key of the list of stores an extension of that folder name changed.
    [[nodiscard]] static PreferenceKey alteredStoresKey(const QString &forExtensionNamed);
    [[nodiscard]] PreferenceKey alteredStoresKey() const { return alteredStoresKey(m_name); }

    /// The writer's side: adds a store identifier to the list of the
    /// extension whose private root is given, unless it is listed already,
    /// keeping the entries there. True when it was added.
    static bool noteAlteredStore(const QString &storeIdentifier, const QUrl &byExtensionRootedAt);

    /// The stores the extension listed; empty when the value is missing or
    /// not an array of texts.
    [[nodiscard]] QStringList checkForChanges() const;
    /// Removes from the list the identifiers that were taken over, in one
    /// atomic step: what the extension added since stays for the next
    /// hand-over. The key goes when nothing is left, and also when it held
    /// no array of texts.
    void markAsUpToDate(const QStringList &handedOver) const;

    friend bool operator==(const Extension &, const Extension &) = default;

private:
    QString m_name;
    QString m_deviceIdentifier;
    QUrl m_root;
};

ONDRIX_LIBRARY_EXPORT size_t qHash(const Extension &extension, size_t seed = 0);

/// What an installed app extension offers the main application.
template <typename T>
concept AppExtension = requires(const T &extension, const QStringList &handedOver) {
    { extension.name() } -> std::convertible_to<QString>;
    { extension.deviceIdentifier() } -> std::convertible_to<QString>;
    { extension.root() } -> std::convertible_to<QUrl>;
    { extension.checkForChanges() } -> std::convertible_to<QStringList>;
    extension.markAsUpToDate(handedOver);
};

static_assert(AppExtension<Extension>);

} // namespace ondrix
