#pragma once
#include "OrvexFoundationExport.h"
#include <QByteArray>
#include <QString>

namespace orvex {

// Digests as lower-case hexadecimal text. Texts are digested as UTF-8.
[[nodiscard]] ORVEX_FOUNDATION_EXPORT QString sha1(const QByteArray &data);
[[nodiscard]] ORVEX_FOUNDATION_EXPORT QString sha1(const QString &text);
[[nodiscard]] ORVEX_FOUNDATION_EXPORT QString md5(const QByteArray &data);
[[nodiscard]] ORVEX_FOUNDATION_EXPORT QString md5(const QString &text);

/// "<bundle identifier>.<text>": names (queue labels, defaults keys) that
/// must not clash with those of other programs.
[[nodiscard]] ORVEX_FOUNDATION_EXPORT QString prependedWithBundleIdentifier(const QString &text, const QString &bundleIdentifier);

/// The text with its first character in upper case ("stores" → "Stores").
[[nodiscard]] ORVEX_FOUNDATION_EXPORT QString capitalizingFirstLetter(const QString &text);

/// The text without the prefix when it begins with it (case-sensitive),
/// otherwise unchanged.
[[nodiscard]] ORVEX_FOUNDATION_EXPORT QString withoutPrefix(const QString &text, const QString &prefix);

/// The text on one line: each run of line breaks (LF, CR, VT, FF, NEL, line
/// and paragraph separators) becomes one space.
[[nodiscard]] ORVEX_FOUNDATION_EXPORT QString asSingleLine(const QString &text);

// Lengths below count user-perceived characters (grapheme clusters), so a cut
// never splits a surrogate pair, an accent from its letter or an emoji
// sequence.

/// The first `length` characters followed by `trailing` when the text is
/// longer than `length`; otherwise the text unchanged.
[[nodiscard]] ORVEX_FOUNDATION_EXPORT QString truncate(const QString &text, qsizetype length, const QString &trailing = QStringLiteral("\u2026"));

/// The text shortened to `length` characters by keeping its beginning and its
/// end with `spacer` between them (the spacer counts toward the length; the
/// beginning gets the odd character); unchanged when it is not longer.
[[nodiscard]] ORVEX_FOUNDATION_EXPORT QString contract(const QString &text, qsizetype length, const QString &spacer = QStringLiteral("\u2026"));

/// The value percent-encoded for use as one query parameter value: every
/// character but the unreserved ones (letters, digits, "-", ".", "_", "~") is
/// encoded as UTF-8 bytes, so "&", "=", "+", "#", "?" and "/" can never end
/// the value or the query.
[[nodiscard]] ORVEX_FOUNDATION_EXPORT QString percentEncodedAsURLQueryParameterValue(const QString &value);

} // namespace orvex
