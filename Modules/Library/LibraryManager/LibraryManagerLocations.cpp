// Where libraries lie: the names shared by every deliverable, the standard
// roots, the creation of a library's folders, the one-time move of a legacy
// library and the replacement of the main application's data.

#include "LibraryManager/LibraryManager.h"

#include "Core/FileOperations.h"
#include "Core/FileURL.h"
#include "LibraryManager/ContainerConfiguration.h"
#include "OrvexFoundation/Core/FatalError.h"
#include "OrvexFoundation/Core/MakeError.h"
#include "OrvexFoundation/FileSystem/URLUtilities.h"
#include "Platform/Resources/Bundle.h"
#include "Platform/Resources/Containers.h"

namespace ondrix {

namespace {

constexpr int directoryNotCreatedCode = 40;

} // namespace

QString LibraryManager::identifierSuffix() {
    return ContainerConfiguration::main().identifierSuffix();
}

QString LibraryManager::containerSuffix() {
    return ContainerConfiguration::main().containerSuffix();
}

QString LibraryManager::appGroupRoot() {
    return QString::fromLatin1(ContainerConfiguration::appGroupRoot);
}

QString LibraryManager::appGroupIdentifier() {
    // Worked out on the first call and kept for the life of the process; C++ guarantees that
    // concurrent first calls initialize it once.
    static const QString identifier = ContainerConfiguration::main().appGroupIdentifier();
    return identifier;
}

QString LibraryManager::ubiquityContainerIdentifier() {
    static const QString identifier = ContainerConfiguration::main().ubiquityContainerIdentifier();
    return identifier;
}

// Builds "Release/<named>" in the group container, or "Release/<in>/<named>" when a middle folder
// is given. Having no container is a fatal error here.
QUrl LibraryManager::directoryInAppGroup(const QString &named, const std::optional<QString> &in) {
    const std::optional<QUrl> container = platform::containerURL(appGroupIdentifier());
    if (!container)
        orvex::fatalError(QStringLiteral("Failed to locate the Shared Documents directory"));
    QUrl directory = appendingPathComponent(*container, QStringLiteral("Release"));
    if (in)
        directory = appendingPathComponent(directory, *in);
    return appendingPathComponent(directory, named);
}

QUrl LibraryManager::standardApplicationRoot() {
    static const QUrl root = directoryInAppGroup(QStringLiteral("Application"));
    return root;
}

// Gives the same path as standardApplicationRoot but no value, instead of a fatal error, when
// there is no container. The two build the path separately, so a change to one must be made in the
// other. A missing container is remembered too: later calls do not look again.
std::optional<QUrl> LibraryManager::standardApplicationRootIfAvailable() {
    static const std::optional<QUrl> root = []() -> std::optional<QUrl> {
        const std::optional<QUrl> container = platform::containerURL(appGroupIdentifier());
        if (!container)
            return std::nullopt;
        return appendingPathComponent(appendingPathComponent(*container, QStringLiteral("Release")),
                                      QStringLiteral("Application"));
    }();
    return root;
}

QUrl LibraryManager::standardExtensionRoot() {
    // With a bundle folder named "Share" this is "Release/Extensions/Share".
    static const QUrl root = directoryInAppGroup(ContainerConfiguration::bundleFolderName(platform::Bundle::main()),
                                                 QStringLiteral("Extensions"));
    return root;
}

QUrl LibraryManager::legacyPrivateRoot() {
    static const QUrl root = [] {
        const std::optional<QUrl> documents = platform::documentsDirectory();
        if (!documents)
            orvex::fatalError(QStringLiteral("Failed to locate the User's Documents directory"));
        return appendingPathComponent(*documents, QStringLiteral("Ondrix"));
    }();
    return root;
}

void LibraryManager::replaceApplicationDataAtDefaultLocation(const QUrl &withDataRootedAt) {
    replaceDirectory(cleanLocalPath(standardApplicationRoot()), cleanLocalPath(withDataRootedAt));
}

// Can be called again for a folder that exists: creation is skipped, but the check for readability
// still runs.
void LibraryManager::createDirectory(LibraryDirectory directory) {
    const QUrl location = directoryURL(directory);
    // The qualified name picks the free function; unqualified, the call would find this member
    // instead.
    if (!orvex::resourceIsDirectory(location))
        ondrix::createDirectory(cleanLocalPath(location));
    // Tests the outcome, not the creation, so an existing folder that cannot be read throws as
    // well.
    if (!orvex::resourceIsReadableDirectory(location))
        throw platform::Error(*orvex::makeError(*this, directoryNotCreatedCode,
                                                QStringLiteral("The ") + name(directory)
                                                    + QStringLiteral(" directory could not be created at '")
                                                    + location.toString() + QLatin1Char('\'')));
    if (directory == LibraryDirectory::derivedInfo) {
        try {
            orvex::markAsExcludedFromBackup(location, true);
        } catch (const platform::Error &) {
            // Derived data can be rebuilt; a backup that includes it is no harm.
        }
    }
}

// Moves the legacy folder to the private root, after making a backup. Each step that matters
// throws on failure and leaves the legacy folder in place, so a later call can try again.
void LibraryManager::migrateLegacyLibraryIfNeeded() {
    std::optional<QUrl> legacy;
    QUrl privateRootURL;
    {
        // The roots are copied under the lock so that the slow file work below runs without it.
        std::lock_guard lock(m_mutex);
        legacy = m_migrationRoot;
        privateRootURL = m_privateRoot;
    }
    // An existing private root ends the matter: it is either already migrated or a library of its
    // own, and must not be replaced.
    if (!legacy || !orvex::resourceIsReadableDirectory(*legacy) || orvex::resourceIsDirectory(privateRootURL))
        return;

    // A full copy stays beside the legacy folder. One left by an earlier
    // attempt is complete (it was renamed into place only after the copy
    // succeeded), so it is kept as it is.
    const QUrl backup = appendingPathExtension(*legacy, QStringLiteral("backup"));
    // For a legacy folder "Lib" the backup is "Lib.backup" and the unfinished copy
    // "Lib.backup.tmp", so a copy cut short is never taken for a backup.
    const QUrl temporaryCopy = appendingPathExtension(backup, QStringLiteral("tmp"));
    if (!orvex::resourceIsReadableDirectory(backup)) {
        try {
            // Clears what an interrupted attempt may have left, so that the new copy does not
            // start on top of it. Usually there is nothing to remove, and a failure is ignored.
            removeItem(cleanLocalPath(temporaryCopy));
        } catch (const platform::Error &) {
        }
        copyItem(cleanLocalPath(*legacy), cleanLocalPath(temporaryCopy));
        moveItem(cleanLocalPath(temporaryCopy), cleanLocalPath(backup));
    }
    try {
        // The move needs the parent folder of its destination to exist.
        ondrix::createDirectory(cleanLocalPath(deletingLastPathComponent(privateRootURL)));
    } catch (const platform::Error &) {
        // The move below reports what matters.
    }
    // Must stay last: once the private root exists, the test at the top returns early and no
    // skipped step would be made up for.
    moveItem(cleanLocalPath(*legacy), cleanLocalPath(privateRootURL));
}

} // namespace ondrix
