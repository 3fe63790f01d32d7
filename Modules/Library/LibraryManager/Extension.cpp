/*
 * Passes store identifiers from an extension to the main application through one string list per
 * extension in the shared preference suite. The writing side appends with noteAlteredStore; the
 * reading side fetches the list with checkForChanges, which leaves it in place, and later gives
 * the handled identifiers to markAsUpToDate for removal. Each of these opens the suite anew, and a
 * suite that cannot be opened is a fatal error.
 */
#include "LibraryManager/Extension.h"

#include <QHashFunctions>
#include "Platform/Core/Error.h"
#include "Core/FileURL.h"
#include "LibraryManager/Preferences/Preferences.h"
#include "OrvexFoundation/Core/FatalError.h"
#include "OrvexFoundation/Text/StringUtilities.h"
#include "Platform/Defaults/UserDefaults.h"

namespace ondrix {

namespace {

platform::UserDefaults sharedSuite() {
    const QString name = Preferences::sharedSuiteName();
    try {
        return platform::UserDefaults(name);
    } catch (const platform::Error &error) {
        orvex::fatalError(QStringLiteral("Cannot open the shared preferences suite '%1': %2").arg(name, error.description()));
    }
}

/// The texts of an array of texts; none for any other value.
std::optional<QStringList> stringArray(const QVariant &value) {
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList();
    if (value.typeId() != QMetaType::QVariantList)
        return std::nullopt;
    QStringList texts;
    for (const QVariant &element : value.toList()) {
        // One element of another type rejects the whole list instead of being skipped: ["A", 3]
        // gives no value, not ["A"].
        if (element.typeId() != QMetaType::QString)
            return std::nullopt;
        texts.append(element.toString());
    }
    return texts;
}

} // namespace

Extension::Extension(QString name, QString deviceIdentifier, QUrl root)
    : m_name(std::move(name)), m_deviceIdentifier(std::move(deviceIdentifier)), m_root(std::move(root)) {}

PreferenceKey Extension::alteredStoresKey(const QString &forExtensionNamed) {
    return PreferenceKey(QStringLiteral("storesAlteredBy") + orvex::capitalizingFirstLetter(forExtensionNamed), true);
}

bool Extension::noteAlteredStore(const QString &storeIdentifier, const QUrl &byExtensionRootedAt) {
    platform::UserDefaults suite = sharedSuite();
    // The reader forms its key from m_name, so the last component of this root must equal that
    // name for both sides to meet on one key.
    const bool added =
        suite.appendToStringArrayIfMissing(alteredStoresKey(lastPathComponent(byExtensionRootedAt)).key(), storeIdentifier);
    suite.synchronize();
    return added;
}

QStringList Extension::checkForChanges() const {
    return stringArray(sharedSuite().object(alteredStoresKey().key())).value_or(QStringList());
}

void Extension::markAsUpToDate(const QStringList &handedOver) const {
    sharedSuite().modifyAtomically(alteredStoresKey().key(), [&](const QVariant &current) -> QVariant {
        std::optional<QStringList> remaining = stringArray(current);
        if (!remaining)
            return QVariant();
        // With [A, B, C] stored and [A, B] handed over, [C] is written back; handing over [A, B,
        // C] leaves nothing and removes the key.
        for (const QString &identifier : handedOver)
            remaining->removeAll(identifier);
        return remaining->isEmpty() ? QVariant() : QVariant(*remaining);
    });
}

size_t qHash(const Extension &extension, size_t seed) {
    // Uses the same three fields that operator== compares, so equal extensions get equal hashes; a
    // field added to one belongs in the other.
    return qHashMulti(seed, extension.name(), extension.deviceIdentifier(), extension.root().toString());
}

} // namespace ondrix
