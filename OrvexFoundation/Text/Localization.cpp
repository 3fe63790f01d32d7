/*
 * Looks up localised text in a bundle and can fill in its arguments; the shorter overloads pass
 * the main bundle to the fuller ones.
 */
#include "OrvexFoundation/Text/Localization.h"

#include "OrvexFoundation/Text/StringUtilities.h"
#include "Platform/Resources/Bundle.h"
#include "Platform/Resources/LocalizedFormat.h"

namespace orvex {

QString localized(const QString &key, const platform::Bundle &in, const std::optional<LocalizationTable> &via) {
    return in.localizedString(key, QString(), via ? via->name() : QString());
}

QString localized(const QString &key) {
    return localized(key, platform::Bundle::main());
}

QString localized(const QString &key, const QVariantList &substituting, const platform::Bundle &in) {
    // The lookup comes first, so the arguments go into the translated format, which can place them
    // in its own order.
    return platform::formatLocalized(localized(key, in), substituting);
}

QString localized(const QString &key, const QVariantList &substituting) {
    return localized(key, substituting, platform::Bundle::main());
}

QString prependedWithBundleIdentifier(const QString &text) {
    // A missing and an empty identifier are treated alike; otherwise the two-argument overload
    // does the joining.
    const auto identifier = platform::Bundle::main().bundleIdentifier();
    if (!identifier || identifier->isEmpty())
        return text;
    return prependedWithBundleIdentifier(text, *identifier);
}

} // namespace orvex
