#pragma once
#include "OndrixLibraryExport.h"
#include <QSet>
#include <QString>
#include <memory>
#include <optional>
#include "Models/Section.h"

namespace orvex {
class MergeContext;
struct BranchChanges;
} // namespace orvex

namespace ondrix {

/// The three versions of one note while it is edited: the common ancestor
/// both sides started from, the editor's own version and the other side's
/// (the database's). Merging never changes the fork it is asked on; it
/// hands back a new, resolved fork for the owner to put in its place.
class ONDRIX_LIBRARY_EXPORT SectionFork {
public:
    enum class Branch { own, counterpart };

    struct State {
        enum class Kind { unforked, resolved, conflicting };
        Kind kind = Kind::resolved;
        /// Meaningful for `unforked` only: the branch that differs.
        Branch changedBranch = Branch::own;

        [[nodiscard]] static State unforked(Branch changedBranch) { return {Kind::unforked, changedBranch}; }
        [[nodiscard]] static State resolved() { return {}; }
        [[nodiscard]] static State conflicting() { return {Kind::conflicting, Branch::own}; }
        friend bool operator==(const State &a, const State &b) {
            return a.kind == b.kind && (a.kind != Kind::unforked || a.changedBranch == b.changedBranch);
        }
    };

    struct MergeResult {
        std::shared_ptr<SectionFork> fork;
        /// Empty when own's version won or both were merged; nothing when the
        /// counterpart's version won and own must be rebuilt completely.
        std::optional<QSet<QString>> ownChangedParagraphs;
    };

    explicit SectionFork(Section commonAncestor);

    [[nodiscard]] const Section &commonAncestor() const { return m_commonAncestor; }
    [[nodiscard]] const std::optional<Section> &own() const { return m_own; }
    void setOwn(const std::optional<Section> &own);
    [[nodiscard]] const std::optional<Section> &counterpart() const { return m_counterpart; }
    void setCounterpart(const std::optional<Section> &counterpart);
    [[nodiscard]] State state() const { return m_state; }

    /// The branch's section, or the common ancestor when the branch has none.
    [[nodiscard]] Section section(Branch on) const;
    /// The one changed side (own, or the ancestor, when nothing changed);
    /// nothing while both sides changed.
    [[nodiscard]] std::optional<Section> fastForward() const;
    [[nodiscard]] MergeResult mergedSection(orvex::MergeContext *in,
                                            const std::optional<orvex::BranchChanges> &with) const;

private:
    void updateState();

    Section m_commonAncestor;
    std::optional<Section> m_own;
    std::optional<Section> m_counterpart;
    State m_state;
};

} // namespace ondrix
