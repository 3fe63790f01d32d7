#pragma once
#include "OrvexFoundationExport.h"
#include <QList>
#include <any>
#include <vector>

namespace orvex {

/// Values a merge dropped, each held as its own type (a list merge hands over
/// values of one type: paragraphs, tags, people or attachments).
using MergeOrphans = std::vector<std::any>;

/// What a three-way merge tells the world besides its result: the values it
/// dropped although the common ancestor still had them (orphans), so the
/// owner of the merged data can delete whatever it keeps for them.
///
/// The base class collects the orphans for the caller to read after the
/// merge; an owner with storage of its own (the UI database) overrides
/// `deleteOrphans` to delete them there. A context is used on the merging
/// thread only.
class ORVEX_FOUNDATION_EXPORT MergeContext {
public:
    MergeContext();
    MergeContext(const MergeContext &) = delete;
    MergeContext &operator=(const MergeContext &) = delete;
    virtual ~MergeContext();

    /// Called once by each list merge with the values it dropped (possibly
    /// none), and by `deleteObsoleteValues` with the ancestor's values that
    /// are gone. The default appends them to `orphans()`.
    virtual void deleteOrphans(const MergeOrphans &orphans);

    /// Every orphan handed over so far, in the order received.
    [[nodiscard]] const MergeOrphans &orphans() const { return m_orphans; }

    /// The orphans of one type, in the order received.
    template <typename T>
    [[nodiscard]] QList<T> orphansOfType() const {
        QList<T> found;
        for (const std::any &orphan : m_orphans) {
            if (const T *value = std::any_cast<T>(&orphan))
                found.append(*value);
        }
        return found;
    }

private:
    MergeOrphans m_orphans;
};

} // namespace orvex
