#pragma once
#include "OndrixLibraryExport.h"
#include <QString>

namespace platform {
class Bundle;
}

namespace ondrix {

/// The names every deliverable of one library must agree on, derived from
/// two suffixes in a bundle's Info.plist:
///
///   "OndrixIdentifierSuffix"  text   else ".development"
///   "OndrixContainerSuffix"   text   else the identifier suffix
///
/// A value of another kind counts as absent. A suffix carries its own
/// leading dot and is appended as it is; an empty one leaves the base
/// identifier unchanged.
class ONDRIX_LIBRARY_EXPORT ContainerConfiguration {
public:
    /// The app-group identifier without suffix.
    static constexpr const char *appGroupRoot = "KQ4TZ8VN2R.group.com.tarvelo.ondrix.macos";
    /// The iCloud container identifier without suffix.
    static constexpr const char *ubiquityContainerRoot = "iCloud.com.tarvelo.ondrix";

    /// Reads the suffixes of `bundle`'s Info.plist.
    explicit ContainerConfiguration(const platform::Bundle &bundle);

    /// The running program's configuration: read from the main bundle once,
    /// at the first use, and kept for the life of the process.
    [[nodiscard]] static const ContainerConfiguration &main();

    [[nodiscard]] const QString &identifierSuffix() const { return m_identifierSuffix; }
    [[nodiscard]] const QString &containerSuffix() const { return m_containerSuffix; }
    [[nodiscard]] QString appGroupIdentifier() const;
    [[nodiscard]] QString ubiquityContainerIdentifier() const;

    /// The bundle's name as the folder of its private root under
    /// "Extensions": the last component of its location without path
    /// extension ("Sharing.appex" gives "Sharing"). A program without bundle
    /// uses the name of its executable.
    [[nodiscard]] static QString bundleFolderName(const platform::Bundle &bundle);

    /// The Info.plist key "OndrixAuxiliaryApplication" when it holds a
    /// Boolean, else false.
    [[nodiscard]] static bool isAuxiliaryApplication(const platform::Bundle &bundle);

private:
    QString m_identifierSuffix;
    QString m_containerSuffix;
};

} // namespace ondrix
