#pragma once
#include "Platform/Core/Locale.h"

namespace testsupport {

/// Pins the current locale to English (United States) for the life of the
/// value: the order of names depends on the locale, and the POSIX locale of
/// a bare build machine sorts capitals before small letters.
struct EnglishLocale {
    EnglishLocale() { platform::Locale::setCurrent(platform::Locale("en_US")); }
    ~EnglishLocale() { platform::Locale::setCurrent(std::nullopt); }
    EnglishLocale(const EnglishLocale &) = delete;
    EnglishLocale &operator=(const EnglishLocale &) = delete;
};

} // namespace testsupport
