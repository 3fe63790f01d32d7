#include "DataSources/SectionList/SectionListViewStates.h"
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QVariantMap>
#include "OrvexFoundation/FileSystem/URLUtilities.h"
#include "Platform/Archiving/KeyedArchive.h"

namespace ondrix {

namespace {

/// The root of a cache file when it maps keys to dictionaries; none for a
/// file that is no keyed archive or holds anything else.
std::optional<QVariantMap> dictionaryOfDictionaries(const QByteArray &archiveData) {
    QVariant root;
    try {
        root = platform::KeyedArchive::unarchivedObject(archiveData);
    } catch (const platform::KeyedArchiveError &) {
        return std::nullopt;
    }
    if (root.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    QVariantMap map = root.toMap();
    for (const QVariant &value : std::as_const(map)) {
        if (value.typeId() != QMetaType::QVariantMap)
            return std::nullopt;
    }
    return map;
}

} // namespace

SectionListViewStates::SectionListViewStates(std::optional<QString> cacheIdentifier)
    : m_cacheIdentifier(std::move(cacheIdentifier)) {
    load();
}

std::optional<QString> SectionListViewStates::sidebarItemSelectionCacheKey(const QStringList &selectedSidebarItemIdentifiers) {
    if (selectedSidebarItemIdentifiers.isEmpty())
        return std::nullopt;
    return selectedSidebarItemIdentifiers.join(QLatin1Char('_'));
}

SectionListViewState SectionListViewStates::viewState(const QStringList &selectedSectionIdentifiers,
                                                      const std::optional<SectionListScrollLocation> &scrollLocation,
                                                      const std::optional<SectionTextSelectionState> &textSelectionState,
                                                      const std::optional<SectionTextSelectionState> &textSelectionStateBeginningEdit) {
    QList<SelectedSectionViewState> selected;
    selected.reserve(selectedSectionIdentifiers.size());
    for (const QString &identifier : selectedSectionIdentifiers)
        selected.append(SelectedSectionViewState(identifier, false));
    return SectionListViewState(scrollLocation, selected, textSelectionState, textSelectionStateBeginningEdit);
}

void SectionListViewStates::update(const QStringList &selectedSidebarItemIdentifiers, const SectionListViewState &current) {
    if (const std::optional<QString> key = sidebarItemSelectionCacheKey(selectedSidebarItemIdentifiers))
        m_states.insert(*key, current);
}

SectionListViewStates::Restored SectionListViewStates::restore(const QStringList &selectedSidebarItemIdentifiers,
                                                               const QStringList &currentSelectedSectionIdentifiers,
                                                               const std::function<QStringList(const QStringList &)> &validated) const {
    Restored restored;
    const std::optional<QString> key = sidebarItemSelectionCacheKey(selectedSidebarItemIdentifiers);
    const auto found = key ? m_states.constFind(*key) : m_states.cend();
    if (found != m_states.cend()) {
        restored.selectedSectionIdentifiers = validated(found->selectedSectionIdentifiers());
        restored.scrollLocation = found->scrollLocation();
    }
    restored.selectionChanged = restored.selectedSectionIdentifiers != currentSelectedSectionIdentifiers;
    return restored;
}

std::optional<QString> SectionListViewStates::urlForSectionListViewStatesCache() const {
    if (!m_cacheIdentifier)
        return std::nullopt;
    const std::optional<QUrl> caches = orvex::url(orvex::SearchPathDirectory::cachesDirectory);
    if (!caches)
        return std::nullopt;
    return QDir(caches->toLocalFile())
        .filePath(QStringLiteral("SectionListViewStatesCache-") + *m_cacheIdentifier + QStringLiteral(".keyedarchive"));
}

void SectionListViewStates::save() const {
    const std::optional<QString> path = urlForSectionListViewStatesCache();
    if (!path)
        return;
    QVariantMap root;
    for (auto entry = m_states.cbegin(); entry != m_states.cend(); ++entry)
        root.insert(entry.key(), entry->propertyDictionary());
    QSaveFile file(*path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write(platform::KeyedArchive::archivedData(root));
    file.commit();
}

void SectionListViewStates::load() {
    const std::optional<QString> path = urlForSectionListViewStatesCache();
    if (!path || !orvex::resourceIsReadable(*path))
        return;
    QFile file(*path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    // The file is outside input: only plain dictionaries are read from it,
    // and one of another shape stays where it is.
    const std::optional<QVariantMap> root = dictionaryOfDictionaries(file.readAll());
    file.close();
    if (!root)
        return;
    QHash<QString, SectionListViewState> states;
    for (auto entry = root->cbegin(); entry != root->cend(); ++entry)
        states.insert(entry.key(), SectionListViewState::withPropertyDictionary(entry->toMap()));
    m_states = std::move(states);
    clear();
}

void SectionListViewStates::clear() const {
    const std::optional<QString> path = urlForSectionListViewStatesCache();
    if (path && orvex::resourceIsReadable(*path))
        QFile::remove(*path);
}

} // namespace ondrix
