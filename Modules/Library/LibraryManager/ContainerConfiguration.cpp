/*
 * Derives the app-group and iCloud container identifiers from suffixes in a bundle's Info.plist,
 * and answers two questions about a bundle: its folder name and whether it is auxiliary. The
 * suffixes are read once in the constructor, and the identifiers are put together from them on
 * each call. main() shares one instance for the running program.
 */
#include "LibraryManager/ContainerConfiguration.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QVariant>
#include "Core/FileURL.h"
#include "Platform/Resources/Bundle.h"

namespace ondrix {

namespace {

std::optional<QString> textValue(const platform::Bundle &bundle, const QString &key) {
    const QVariant value = bundle.object(key);
    // The type is checked before converting, because QVariant::toString() would also turn a number
    // or Boolean into text.
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

} // namespace

ContainerConfiguration::ContainerConfiguration(const platform::Bundle &bundle) {
    m_identifierSuffix = textValue(bundle, QStringLiteral("OndrixIdentifierSuffix")).value_or(QStringLiteral(".development"));
    // The identifier suffix must be set first, as it is the fallback here: with only ".beta" given
    // as identifier suffix, both suffixes become ".beta".
    m_containerSuffix = textValue(bundle, QStringLiteral("OndrixContainerSuffix")).value_or(m_identifierSuffix);
}

const ContainerConfiguration &ContainerConfiguration::main() {
    static const ContainerConfiguration configuration(platform::Bundle::main());
    return configuration;
}

QString ContainerConfiguration::appGroupIdentifier() const {
    return QString::fromLatin1(appGroupRoot) + m_containerSuffix;
}

QString ContainerConfiguration::ubiquityContainerIdentifier() const {
    return QString::fromLatin1(ubiquityContainerRoot) + m_containerSuffix;
}

QString ContainerConfiguration::bundleFolderName(const platform::Bundle &bundle) {
    QString name;
    if (!bundle.isEmpty()) {
        const QString path = bundle.bundlePath();
        // Without a slash lastIndexOf() gives -1, so mid(0) keeps the whole path.
        name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    }
    if (name.isEmpty()) {
        // applicationFilePath() needs an application object; before one exists, the link target of
        // /proc/self/exe names the executable.
        const QString executable = QCoreApplication::instance() ? QCoreApplication::applicationFilePath()
                                                                 : QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
        name = QFileInfo(executable).fileName();
    }
    return deletingPathExtension(name);
}

bool ContainerConfiguration::isAuxiliaryApplication(const platform::Bundle &bundle) {
    const QVariant value = bundle.object(QStringLiteral("OndrixAuxiliaryApplication"));
    // Text such as "true" does not count, although toBool() alone would accept it.
    return value.typeId() == QMetaType::Bool && value.toBool();
}

} // namespace ondrix
