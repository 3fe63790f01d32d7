/*
 * Steps a selection, made of a section identifier and an index into that section's matches,
 * through a ring of sections. The stepping methods move the index by one, even out of range, and
 * normalizeSelection then carries it to a real match in the same direction. Match lists come
 * through matches(), which fills the table from the loader on first need, so an unset entry means
 * "ask again" while an empty list is a remembered answer.
 */
#include "Filter/SearchMatchNavigator.h"

#include <QSet>
#include <limits>

namespace ondrix {

namespace {
/// "The last match" of a note not loaded yet when stepping backward; the
/// stepping turns it into the note's real last index.
constexpr qint64 largestIndex = std::numeric_limits<int>::max();
}

std::unique_ptr<SearchMatchNavigator> SearchMatchNavigator::withSectionIdentifiers(const QStringList &sectionIdentifiers) {
    // The constructor takes the first identifier, so an empty list must be turned away before it.
    if (sectionIdentifiers.isEmpty())
        return nullptr;
    // std::make_unique cannot reach the private constructor.
    return std::unique_ptr<SearchMatchNavigator>(new SearchMatchNavigator(sectionIdentifiers));
}

SearchMatchNavigator::SearchMatchNavigator(QStringList sectionIdentifiers)
    : m_sectionIdentifiers(std::move(sectionIdentifiers)) {
    for (const QString &identifier : std::as_const(m_sectionIdentifiers))
        m_matchesBySectionIdentifier.insert(identifier, std::nullopt);
    m_sectionIdentifierOfSelectedMatch = m_sectionIdentifiers.first();
    // The hash holds a repeated identifier once. The count is taken here because replaceMatches
    // may add further keys later.
    m_distinctSectionCount = m_matchesBySectionIdentifier.size();
}

QList<SearchMatch> SearchMatchNavigator::matches(const QString &sectionIdentifier) {
    const auto entry = m_matchesBySectionIdentifier.find(sectionIdentifier);
    if (entry == m_matchesBySectionIdentifier.end())
        return {};
    if (entry->has_value())
        return **entry;
    if (!m_loader)
        return {};
    QList<SearchMatch> loaded = m_loader(sectionIdentifier);
    // The loader may have changed the table; store by key, not through the iterator.
    m_matchesBySectionIdentifier.insert(sectionIdentifier, loaded);
    return loaded;
}

void SearchMatchNavigator::replaceMatches(const QString &sectionIdentifier, const QList<SearchMatch> &matches) {
    m_matchesBySectionIdentifier.insert(sectionIdentifier, matches);
}

void SearchMatchNavigator::invalidateAllMatches() {
    // The keys must stay: matches() treats a missing key as a section outside the result and would
    // not load it again.
    for (auto &entry : m_matchesBySectionIdentifier)
        entry.reset();
}

void SearchMatchNavigator::normalizeSelection(bool forward) {
    const qsizetype count = m_sectionIdentifiers.size();
    qsizetype totalMatches = 0;
    QSet<QString> visited;
    while (true) {
        const qsizetype matchCount = matches(m_sectionIdentifierOfSelectedMatch).size();
        totalMatches += matchCount;
        visited.insert(m_sectionIdentifierOfSelectedMatch);
        // Running off one end is left as it is: going forward, an index past the last match fails
        // the range test below and leads to the next section.
        if (forward && m_selectedMatchIndexInSection < 0)
            m_selectedMatchIndexInSection = 0;
        if (!forward && m_selectedMatchIndexInSection >= matchCount)
            m_selectedMatchIndexInSection = matchCount - 1;
        if (m_selectedMatchIndexInSection >= 0 && m_selectedMatchIndexInSection < matchCount)
            return;

        const qsizetype position = m_sectionIdentifiers.indexOf(m_sectionIdentifierOfSelectedMatch);
        // Adding count keeps the remainder from being negative: from position 0 of 3 going
        // backward, -1 % 3 is -1, and (-1 + 3) % 3 gives 2, the last section.
        const qsizetype next = ((position + (forward ? 1 : -1)) % count + count) % count;
        m_sectionIdentifierOfSelectedMatch = m_sectionIdentifiers.at(next);
        m_selectedMatchIndexInSection = forward ? 0 : largestIndex;

        // Once some match has been counted the walk goes on, since a lone section with matches is
        // reached again after wrapping.
        if (totalMatches == 0 && visited.size() >= m_distinctSectionCount)
            return;
    }
}

std::optional<SearchMatch> SearchMatchNavigator::currentMatch() {
    normalizeSelection(true);
    const QList<SearchMatch> selected = matches(m_sectionIdentifierOfSelectedMatch);
    if (m_selectedMatchIndexInSection >= 0 && m_selectedMatchIndexInSection < selected.size())
        return selected.at(m_selectedMatchIndexInSection);
    return std::nullopt;
}

std::optional<SearchMatch> SearchMatchNavigator::nextMatch() {
    ++m_selectedMatchIndexInSection;
    normalizeSelection(true);
    return currentMatch();
}

std::optional<SearchMatch> SearchMatchNavigator::previousMatch() {
    --m_selectedMatchIndexInSection;
    // This must run before currentMatch, whose forward pass would turn an index of -1 into 0 and
    // stay on the same match.
    normalizeSelection(false);
    return currentMatch();
}

} // namespace ondrix
