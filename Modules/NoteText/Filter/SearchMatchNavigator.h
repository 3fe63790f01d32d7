#pragma once
#include "OndrixNoteTextExport.h"
#include <QHash>
#include <QList>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include "Models/SearchTerm.h"

namespace ondrix {

/// Steps through the hits of a search across the notes of its result, in
/// list order, wrapping from the last note to the first and back and
/// skipping notes without hits. A note's matches are asked for only when the
/// stepping reaches it, and kept until they are replaced or invalidated.
///
/// Not synchronised: one thread at a time; the loader runs on the caller's.
class ONDRIX_NOTE_TEXT_EXPORT SearchMatchNavigator {
public:
    using SectionSearchMatchLoader = std::function<QList<SearchMatch>(const QString &sectionIdentifier)>;

    /// A navigator over these notes, the first selected; none for an empty
    /// list, which has nothing to step through.
    [[nodiscard]] static std::unique_ptr<SearchMatchNavigator> withSectionIdentifiers(const QStringList &sectionIdentifiers);

    [[nodiscard]] const QStringList &sectionIdentifiers() const { return m_sectionIdentifiers; }
    /// One entry per note of the result; an entry without a list has not
    /// been loaded or is stale.
    [[nodiscard]] const QHash<QString, std::optional<QList<SearchMatch>>> &matchesBySectionIdentifier() const {
        return m_matchesBySectionIdentifier;
    }

    /// How a note's matches are made. Without one, a note whose matches are
    /// not known has none (and is asked again once a loader is set).
    [[nodiscard]] const SectionSearchMatchLoader &sectionSearchMatchLoader() const { return m_loader; }
    void setSectionSearchMatchLoader(SectionSearchMatchLoader loader) { m_loader = std::move(loader); }

    /// The note's matches, loaded when not known; none for a note outside
    /// the result.
    [[nodiscard]] QList<SearchMatch> matches(const QString &sectionIdentifier);
    void replaceMatches(const QString &sectionIdentifier, const QList<SearchMatch> &matches);
    /// Every note's matches become stale; the selection stays.
    void invalidateAllMatches();

    /// Moves the selection, if it is not on a match, to the nearest match in
    /// the direction given, wrapping around the list.
    void normalizeSelection(bool forward);
    [[nodiscard]] std::optional<SearchMatch> currentMatch();
    [[nodiscard]] std::optional<SearchMatch> nextMatch();
    [[nodiscard]] std::optional<SearchMatch> previousMatch();

private:
    explicit SearchMatchNavigator(QStringList sectionIdentifiers);

    QStringList m_sectionIdentifiers;
    QHash<QString, std::optional<QList<SearchMatch>>> m_matchesBySectionIdentifier;
    QString m_sectionIdentifierOfSelectedMatch;
    // Wider than any list of matches, so stepping past "the last one" never overflows.
    qint64 m_selectedMatchIndexInSection = 0;
    SectionSearchMatchLoader m_loader;
    // The notes of the result, each once: a walk that finds no match ends
    // after visiting this many, even when the list names a note twice.
    qsizetype m_distinctSectionCount = 0;
};

} // namespace ondrix
