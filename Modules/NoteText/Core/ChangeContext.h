/*
 * Holds a change's source and flags as settable values. The weak pointer means a context does not
 * prolong the source's life, while the shared pointer that source() hands out keeps it alive for
 * as long as the caller holds it. A default context has no source and empty flags.
 */
#pragma once
#include "OndrixNoteTextExport.h"
#include <memory>
#include "Core/Context.h"

namespace ondrix {

/// The context of a data source's change signal.
class ONDRIX_NOTE_TEXT_EXPORT ChangeContext final : public Context {
public:
    ChangeContext() = default;
    ChangeContext(const std::shared_ptr<const void> &source, ContextFlags flags) : m_source(source), m_flags(flags) {}

    [[nodiscard]] std::shared_ptr<const void> source() const override { return m_source.lock(); }
    void setSource(const std::weak_ptr<const void> &source) { m_source = source; }
    [[nodiscard]] ContextFlags flags() const override { return m_flags; }
    void setFlags(ContextFlags flags) { m_flags = flags; }

private:
    std::weak_ptr<const void> m_source;
    ContextFlags m_flags;
};

} // namespace ondrix
