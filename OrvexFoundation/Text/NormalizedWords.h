#pragma once
#include "OrvexFoundationExport.h"
#include <QString>
#include <QStringList>

namespace orvex {

/// The text in the one normal form that search compares: canonical
/// composition (NFC), so that an accent typed as a combining mark and the
/// precomposed letter are the same text. Case and diacritics are kept.
[[nodiscard]] ORVEX_FOUNDATION_EXPORT QString normalized(const QString &text);

/// The words of a text as search stores, queries and highlights them: the
/// text is split at Unicode word boundaries (UAX #29); each word is folded
/// (compatibility normal form, full case folding, diacritics dropped) and cut
/// into its runs of letters and digits, so "Don't" gives "don" and "t" and
/// "CAFÉ" gives "cafe". Words without a letter or digit (spaces, punctuation,
/// emoji) give nothing.
///
/// Every word holds only letters, digits and combining spacing marks: never a
/// quote, an asterisk, a hyphen, a colon or any other character that a
/// full-text query language reads as syntax. Stored text and typed queries
/// must both go through this one function, or they would not meet.
[[nodiscard]] ORVEX_FOUNDATION_EXPORT QStringList normalizedWords(const QString &text);

} // namespace orvex
