#pragma once
#include "OndrixPlatformExport.h"
#include <QString>
#include <QVariantList>

namespace platform {

/// Substitutes arguments into a localised format text, with the specifiers
/// localised texts use:
///
///   %@              the argument as text: a string as is, a number as written
///                   ("2", "1.5"), a Boolean as 1 or 0, null or absent as "(null)"
///   %d %i           an integer, in decimal; also with the length modifiers
///                   h, hh, l, ll, q, z (%ld, %lld, …)
///   %u              an unsigned integer (%lu, %llu, …); a negative argument
///                   reads as its 64-bit two's complement
///   %f  %.Nf        a real with 6 (or N, at most 64) digits after the point
///   %%              a percent sign
///
/// Each may name its argument by position, counting from 1 ("%2$@", "%1$.2f");
/// the others take the arguments in order. A number specifier given a text
/// shows the text as %@ would; an integer specifier given a real drops the
/// fraction. No locale applies: the point is ".", there is no grouping.
/// Specifiers without an argument, and any other specifier, are copied as
/// written, so a faulty format shows itself rather than crashing.
[[nodiscard]] ONDRIX_PLATFORM_EXPORT QString formatLocalized(const QString &format, const QVariantList &arguments);

} // namespace platform
