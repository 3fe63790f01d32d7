#include "TextTransformation/Links/PhoneNumberDetector.h"

#include <QRegularExpression>
#include <algorithm>
#include "Platform/Core/Locale.h"
#include "Platform/Text/PhoneNumberMatcher.h"

namespace ondrix {

QList<DetectedLink> PhoneNumberDetector::phoneNumbers(const QString &text, const QString &defaultRegion) {
    // Every number has digits: text without any (most titles and words) never
    // loads the matcher and its libraries. Digits beyond the basic plane are
    // written as surrogate pairs, which the matcher reads too.
    const auto mayBeDigit = [](QChar character) { return character.isDigit() || character.isSurrogate(); };
    if (std::none_of(text.cbegin(), text.cend(), mayBeDigit))
        return {};
    const std::shared_ptr<const platform::PhoneNumberMatcher> matcher = platform::PhoneNumberMatcher::installed();
    if (!matcher)
        return {};
    QList<DetectedLink> found;
    for (const platform::PhoneNumberMatcher::Match &match : matcher->validNumbers(text, defaultRegion))
        found.append(DetectedLink{platform::Range(match.offset, match.text.size()), match.text});
    return found;
}

QString PhoneNumberDetector::currentRegion() {
    static const QRegularExpression region(QStringLiteral("^[a-zA-Z]{2,3}[_-](?:[A-Za-z]{4}[_-])?([A-Z]{2})"));
    const QRegularExpressionMatch match = region.match(platform::Locale::current().identifier());
    return match.hasMatch() ? match.captured(1) : QStringLiteral("US");
}

} // namespace ondrix
