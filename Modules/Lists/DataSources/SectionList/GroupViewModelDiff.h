#pragma once
#include "OndrixListsExport.h"
#include <QList>
#include <QString>
#include <vector>
#include "OrvexFoundation/Collections/IndexPath.h"
#include "OrvexFoundation/Collections/IndexSet.h"
#include "OrvexFoundation/Core/Error.h"

namespace ondrix {

class SectionListItemGroupViewModel;

/// A group of the old list that is neither deleted nor in the new list,
/// which only lists with repeated group identifiers produce.
class ONDRIX_LISTS_EXPORT DiffError : public orvex::Error {
public:
    enum class Case { missingGroupViewModel };
    explicit DiffError(const QString &identifier);
    ~DiffError() override;
    [[nodiscard]] Case errorCase() const { return Case::missingGroupViewModel; }
    [[nodiscard]] const QString &identifier() const { return m_identifier; }

private:
    QString m_identifier;
};

/// How a note list's groups changed, for a list view to animate: groups
/// (sections) inserted, deleted and moved, and rows (index paths of item and
/// section) inserted, deleted and moved inside the groups both lists hold.
/// Rows are compared group by group, so a row that changed groups is a
/// deletion and an insertion, never a move; the rows of a new group come
/// with its section.
class ONDRIX_LISTS_EXPORT GroupViewModelDiff {
public:
    struct Move {
        qsizetype from = 0;
        qsizetype to = 0;
        friend bool operator==(const Move &, const Move &) = default;
    };
    struct IndexPathMove {
        orvex::IndexPath from;
        orvex::IndexPath to;
        friend bool operator==(const IndexPathMove &, const IndexPathMove &) = default;
    };

    /// Throws DiffError when an old group that was not deleted is missing
    /// from the new list.
    GroupViewModelDiff(const QList<SectionListItemGroupViewModel> &from, const QList<SectionListItemGroupViewModel> &to,
                       bool inferMoves);

    [[nodiscard]] const orvex::IndexSet &sectionsToInsert() const { return m_sectionsToInsert; }
    [[nodiscard]] const orvex::IndexSet &sectionsToDelete() const { return m_sectionsToDelete; }
    [[nodiscard]] const std::vector<Move> &sectionsToMove() const { return m_sectionsToMove; }
    [[nodiscard]] const std::vector<orvex::IndexPath> &indicesToInsert() const { return m_indicesToInsert; }
    [[nodiscard]] const std::vector<orvex::IndexPath> &indicesToDelete() const { return m_indicesToDelete; }
    [[nodiscard]] const std::vector<IndexPathMove> &indicesToMove() const { return m_indicesToMove; }
    [[nodiscard]] bool isEmpty() const;

private:
    orvex::IndexSet m_sectionsToInsert;
    orvex::IndexSet m_sectionsToDelete;
    std::vector<Move> m_sectionsToMove;
    std::vector<orvex::IndexPath> m_indicesToInsert;
    std::vector<orvex::IndexPath> m_indicesToDelete;
    std::vector<IndexPathMove> m_indicesToMove;
};

} // namespace ondrix
