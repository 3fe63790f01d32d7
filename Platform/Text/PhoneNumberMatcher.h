#pragma once
#include "OndrixPlatformExport.h"
#include <QList>
#include <QString>
#include <memory>

namespace platform {

/// Finds phone numbers in plain text, as the desktop's data detectors do.
/// The matcher brings libphonenumber with protobuf and abseil, so it lives in
/// a module of its own (OndrixPhoneNumbers) that is loaded the first time a
/// matcher is asked for. Where the module is missing, text holds no numbers.
class ONDRIX_PLATFORM_EXPORT PhoneNumberMatcher {
public:
    /// One number as written: its UTF-16 offset in the text and its text.
    struct Match {
        qsizetype offset = 0;
        QString text;
    };

    PhoneNumberMatcher() = default;
    PhoneNumberMatcher(const PhoneNumberMatcher &) = delete;
    PhoneNumberMatcher &operator=(const PhoneNumberMatcher &) = delete;
    virtual ~PhoneNumberMatcher();

    /// The numbers of `text` that are valid for their country, in order and
    /// without overlaps; a number without a country code is read as one of
    /// `defaultRegion` (a two-letter region code such as "US").
    [[nodiscard]] virtual QList<Match> validNumbers(const QString &text, const QString &defaultRegion) const = 0;

    /// The installed matcher, the module's unless another was installed;
    /// null when there is none. Safe from any thread.
    [[nodiscard]] static std::shared_ptr<const PhoneNumberMatcher> installed();
    /// Installs a matcher (null removes it) and returns the one it replaces,
    /// the module's if none was installed before.
    static std::shared_ptr<const PhoneNumberMatcher> install(std::shared_ptr<const PhoneNumberMatcher> matcher);
};

} // namespace platform
