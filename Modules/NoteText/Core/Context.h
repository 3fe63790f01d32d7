#pragma once
#include "OndrixNoteTextExport.h"
#include <memory>
#include "Core/ContextFlags.h"

namespace ondrix {

/// What saves and change signals carry: who caused them (held weakly) and
/// how to treat them.
class ONDRIX_NOTE_TEXT_EXPORT Context {
public:
    virtual ~Context() = default;
    /// None once the source is gone.
    [[nodiscard]] virtual std::shared_ptr<const void> source() const = 0;
    [[nodiscard]] virtual ContextFlags flags() const = 0;
    /// True only when the flags allow it and `observer` is the very source,
    /// still alive.
    [[nodiscard]] bool signalCanBeIgnored(const void *observer) const;
};

} // namespace ondrix
