/*
 * Tracks how two edited versions of a section relate to their common ancestor and produces one
 * merged version from them. Each setter compares both branches with the ancestor anew, and
 * fastForward and mergedSection choose their path from the resulting state. When something
 * changed, the merge returns a new fork whose ancestor is the result without temporary attributes,
 * while its own branch keeps them.
 */
#include "Controllers/SectionList/SectionFork.h"
#include "Models/SectionMerge.h"
#include "OrvexFoundation/Core/FatalError.h"
#include "OrvexFoundation/Merging/ListMerge.h"
#include "OrvexFoundation/Merging/MergeContext.h"

namespace ondrix {

SectionFork::SectionFork(Section commonAncestor) : m_commonAncestor(std::move(commonAncestor)) {}

void SectionFork::setOwn(const std::optional<Section> &own) {
    m_own = own;
    updateState();
}

void SectionFork::setCounterpart(const std::optional<Section> &counterpart) {
    m_counterpart = counterpart;
    updateState();
}

void SectionFork::updateState() {
    // An unset branch counts as unchanged. Equal edits on both sides still conflict, because each
    // branch is compared with the ancestor and not with the other branch.
    const bool ownChanged = m_own && !(*m_own == m_commonAncestor);
    const bool counterpartChanged = m_counterpart && !(*m_counterpart == m_commonAncestor);
    if (ownChanged && counterpartChanged)
        m_state = State::conflicting();
    else if (ownChanged)
        m_state = State::unforked(Branch::own);
    else if (counterpartChanged)
        m_state = State::unforked(Branch::counterpart);
    else
        m_state = State::resolved();
}

Section SectionFork::section(Branch on) const {
    const auto &branch = on == Branch::own ? m_own : m_counterpart;
    return branch ? *branch : m_commonAncestor;
}

std::optional<Section> SectionFork::fastForward() const {
    switch (m_state.kind) {
    case State::Kind::resolved: return m_own ? *m_own : m_commonAncestor;
    case State::Kind::unforked: return m_state.changedBranch == Branch::own ? m_own : m_counterpart;
    case State::Kind::conflicting: return std::nullopt;
    }
    return std::nullopt;
}

SectionFork::MergeResult SectionFork::mergedSection(orvex::MergeContext *in,
                                                    const std::optional<orvex::BranchChanges> &with) const {
    switch (m_state.kind) {
    case State::Kind::resolved: return {std::make_shared<SectionFork>(m_commonAncestor), QSet<QString>()};
    case State::Kind::unforked: {
        // The dereference relies on updateState, which sets unforked only when the changed branch
        // holds a value.
        const Section winner = *fastForward();
        const Section clean = winner.removingTemporaryAttributes();
        if (in)
            orvex::deleteObsoleteValues(clean.paragraphs(), m_commonAncestor.paragraphs(), *in);
        auto fork = std::make_shared<SectionFork>(clean);
        // The fields are set directly because setOwn would compare the winner with the stripped
        // ancestor, and could report unforked when temporary attributes make the two differ.
        fork->m_own = winner;
        fork->m_state = State::resolved();
        if (m_state.changedBranch == Branch::own)
            return {fork, QSet<QString>()};
        return {fork, std::nullopt};
    }
    case State::Kind::conflicting: {
        if (!m_own || !m_counterpart)
            orvex::fatalError("A conflicting section fork must hold both branches");
        const SectionMergeResult merged = m_own->merged(*m_counterpart, m_commonAncestor, in, with);
        auto fork = std::make_shared<SectionFork>(merged.mergedSection.removingTemporaryAttributes());
        fork->m_own = merged.mergedSection;
        fork->m_state = State::resolved();
        return {fork, merged.ownChangedParagraphs};
    }
    }
    return {std::make_shared<SectionFork>(m_commonAncestor), QSet<QString>()};
}

} // namespace ondrix
