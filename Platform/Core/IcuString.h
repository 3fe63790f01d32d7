#pragma once
// Passing QString text to ICU and back. Include only from .cpp files: it pulls
// in ICU headers, which stay out of every public header.
#include <QString>
#include <unicode/unistr.h>

namespace platform::detail {

/// Read-only view of a QString's UTF-16 buffer; valid while the QString lives
/// unchanged.
inline icu::UnicodeString aliasUnicodeString(const QString &text) {
    return icu::UnicodeString(false, reinterpret_cast<const UChar *>(text.utf16()), int32_t(text.size()));
}

/// An owned copy, for ICU objects that keep the text.
inline icu::UnicodeString toUnicodeString(const QString &text) {
    return icu::UnicodeString(reinterpret_cast<const UChar *>(text.utf16()), int32_t(text.size()));
}

inline QString toQString(const icu::UnicodeString &text) {
    return QString(reinterpret_cast<const QChar *>(text.getBuffer()), text.length());
}

} // namespace platform::detail
