/*
 * Keeps one view state per sidebar selection in a hash and carries that hash across launches in a
 * cache file. update and restore reach an entry through the same joined key, while save and load
 * turn the entries into property dictionaries and back. The constructor loads at once, and a
 * successful load removes the file, so the states reach another launch only if save runs again.
 */
#include "DataSources/SectionList/SectionListViewStates.h"
#include "DataSources/DataSourceCacheFile.h"
#include <QVariantMap>

namespace ondrix {

SectionListViewStates::SectionListViewStates(std::optional<QString> cacheIdentifier)
    : m_cacheIdentifier(std::move(cacheIdentifier)) {
    // The path depends on m_cacheIdentifier, which the initializer list has already set.
    load();
}

std::optional<QString> SectionListViewStates::sidebarItemSelectionCacheKey(const QStringList &selectedSidebarItemIdentifiers) {
    if (selectedSidebarItemIdentifiers.isEmpty())
        return std::nullopt;
    // Order is part of the key: {"a", "b"} gives "a_b" and {"b", "a"} gives "b_a", two separate
    // entries.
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
    // An empty selection has no key and takes the end iterator, so it is handled just like a key
    // with no entry.
    const auto found = key ? m_states.constFind(*key) : m_states.cend();
    if (found != m_states.cend()) {
        // validated runs only when an entry was found. It must be callable then, as an empty
        // std::function throws.
        restored.selectedSectionIdentifiers = validated(found->selectedSectionIdentifiers());
        restored.scrollLocation = found->scrollLocation();
    }
    // Compared after validation, and also when nothing was found: with {"a"} selected now and no
    // entry, the restored selection is empty and selectionChanged is true.
    restored.selectionChanged = restored.selectedSectionIdentifiers != currentSelectedSectionIdentifiers;
    return restored;
}

std::optional<QString> SectionListViewStates::urlForSectionListViewStatesCache() const {
    return DataSourceCacheFile::path(QStringLiteral("SectionListViewStatesCache"), m_cacheIdentifier);
}

void SectionListViewStates::save() const {
    const std::optional<QString> path = urlForSectionListViewStatesCache();
    if (!path)
        return;
    QVariantMap root;
    for (auto entry = m_states.cbegin(); entry != m_states.cend(); ++entry)
        root.insert(entry.key(), entry->propertyDictionary());
    DataSourceCacheFile::write(*path, root);
}

void SectionListViewStates::load() {
    const std::optional<QString> path = urlForSectionListViewStatesCache();
    if (!path)
        return;
    const std::optional<QVariantMap> root = DataSourceCacheFile::readDictionaryOfDictionaries(*path);
    if (!root)
        return;
    // Filled separately and moved in whole, so the early returns above leave m_states as it was.
    // Entries already in memory are replaced, not merged with those from the file.
    QHash<QString, SectionListViewState> states;
    for (auto entry = root->cbegin(); entry != root->cend(); ++entry)
        states.insert(entry.key(), SectionListViewState::withPropertyDictionary(entry->toMap()));
    m_states = std::move(states);
    // The file goes only after its entries have been taken over.
    clear();
}

void SectionListViewStates::clear() const {
    if (const std::optional<QString> path = urlForSectionListViewStatesCache())
        DataSourceCacheFile::remove(*path);
}

} // namespace ondrix
