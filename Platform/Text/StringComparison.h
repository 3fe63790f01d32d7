#pragma once
#include "OndrixPlatformExport.h"
#include <QString>

namespace platform {

/// The result of comparing two texts, receiver first.
enum class ComparisonResult { orderedAscending = -1, orderedSame = 0, orderedDescending = 1 };

/// The comparison a file browser sorts names with, in the current locale
/// (`Locale::current()`): case and width are ignored, runs of digits compare
/// by their numeric value ("Tag 2" before "Tag 10"), and texts that tie under
/// those rules fall back to a strict comparison, so only identical texts are
/// `orderedSame`. Safe from any thread.
[[nodiscard]] ONDRIX_PLATFORM_EXPORT ComparisonResult localizedStandardCompare(const QString &receiver, const QString &other);

/// The current locale's order with case (and width) ignored; digits compare
/// as text. Texts that differ only in case are `orderedSame`. Safe from any thread.
[[nodiscard]] ONDRIX_PLATFORM_EXPORT ComparisonResult localizedCaseInsensitiveCompare(const QString &receiver, const QString &other);

/// Plain, unlocalised text order: both texts in canonical composition (NFC),
/// compared by Unicode scalar values (so a character outside the Basic
/// Multilingual Plane sorts after U+FFFF, unlike a UTF-16 code-unit order).
[[nodiscard]] ONDRIX_PLATFORM_EXPORT bool unicodeScalarOrderPrecedes(const QString &a, const QString &b);

} // namespace platform
