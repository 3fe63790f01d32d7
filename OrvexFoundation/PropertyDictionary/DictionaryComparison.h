#pragma once
#include "OrvexFoundationExport.h"
#include <QVariantMap>

namespace orvex {

/// Entry-wise deep equality of two property dictionaries: the same keys, and
/// values equal by the value layer's equality (NaN equals NaN, numbers of
/// different kinds compare by value, nested lists and dictionaries deeply),
/// so a record is always equal to its own copy.
[[nodiscard]] ORVEX_FOUNDATION_EXPORT bool dictionariesEqual(const QVariantMap &a, const QVariantMap &b);

/// Reduces `dictionary` to what differs from `other`: an entry stays when
/// `other` has no equal entry under its key; an entry that `other` has and
/// `dictionary` lacks is added as the nil marker, so writing the difference
/// over `other` also clears what was removed. The nil marker and a missing
/// key both mean "no value" and count as equal.
ORVEX_FOUNDATION_EXPORT void difference(QVariantMap &dictionary, const QVariantMap &other);

} // namespace orvex
