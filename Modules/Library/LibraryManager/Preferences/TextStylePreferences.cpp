/*
 * Maps three text style choices to stored texts, localised titles and list symbols, and saves and
 * restores them under shared keys. The raw values link these parts: `save` writes them, `retrieve`
 * parses them and `title` builds its lookup key from them, so changing one affects settings
 * already stored as well as the titles. Saving writes straight to the shared suite, whereas
 * retrieving uses the fallback search of `Preferences::value`.
 */
#include "LibraryManager/Preferences/TextStylePreferences.h"

#include <QVariant>
#include "Core/FoundationBundle.h"
#include "LibraryManager/Preferences/PreferenceKey.h"
#include "LibraryManager/Preferences/Preferences.h"
#include "OrvexFoundation/Core/FatalError.h"
#include "OrvexFoundation/Core/RawRepresentable.h"
#include "OrvexFoundation/Text/Localization.h"
#include "Platform/Core/Error.h"
#include "Platform/Defaults/UserDefaults.h"

namespace ondrix {

// These three are initialised at run time, so static initialisers in other source files cannot
// rely on them being ready.
const PreferenceKey PreferenceKey::tokenStyle(QStringLiteral("tokenStyle"), true);
const PreferenceKey PreferenceKey::listStyle(QStringLiteral("listStyle"), true);
const PreferenceKey PreferenceKey::checkedStyle(QStringLiteral("checkedStyle"), true);

namespace {

template <typename Style>
void saveRawValue(Style style, const PreferenceKey &key) {
    // Read once, so the failure message names the suite that was actually tried.
    const QString suiteName = Preferences::sharedSuiteName();
    try {
        platform::UserDefaults(suiteName).set(rawValue(style), key.key());
    } catch (const platform::Error &error) {
        orvex::fatalError(QStringLiteral("Cannot open the shared preferences suite '%1': %2").arg(suiteName, error.description()));
    }
}

/// The stored text's case; `unknown` for any other text; `missing` when
/// nothing or no text is stored.
template <typename Style>
Style retrieveStyle(const PreferenceKey &key, Style missing, Style unknown) {
    // A value that is not a text, such as a number, is treated like an absent one and gives
    // `missing`; only a text can lead to `unknown`.
    const QVariant stored = Preferences::value(key);
    if (stored.typeId() != QMetaType::QString)
        return missing;
    return orvex::fromRawValue<Style>(stored.toString()).value_or(unknown);
}

} // namespace

// The switch has no `default` label, which lets a compiler warn about a case without a text. The
// empty text after it is reached only by a value outside the enumerators, such as a cast from 7.
QString rawValue(TokenStylePreference style) {
    switch (style) {
    case TokenStylePreference::default_: return QStringLiteral("default");
    case TokenStylePreference::light: return QStringLiteral("light");
    }
    return {};
}

QString rawValue(ListStylePreference style) {
    switch (style) {
    case ListStylePreference::dash: return QStringLiteral("dash");
    case ListStylePreference::bullet: return QStringLiteral("bullet");
    }
    return {};
}

QString rawValue(CheckedStylePreference style) {
    switch (style) {
    case CheckedStylePreference::default_: return QStringLiteral("default");
    case CheckedStylePreference::strikethrough: return QStringLiteral("strikethrough");
    case CheckedStylePreference::grayedout: return QStringLiteral("grayedout");
    }
    return {};
}

// The unnamed first parameter selects the overload, since return types alone cannot. Each case
// must be in the list: one left out would be saved by its raw value but not recognised when read
// back.
std::optional<TokenStylePreference> fromRawValue(std::type_identity<TokenStylePreference>, const QString &rawValue) {
    return orvex::caseWithRawValue(rawValue, {TokenStylePreference::default_, TokenStylePreference::light});
}

std::optional<ListStylePreference> fromRawValue(std::type_identity<ListStylePreference>, const QString &rawValue) {
    return orvex::caseWithRawValue(rawValue, {ListStylePreference::dash, ListStylePreference::bullet});
}

std::optional<CheckedStylePreference> fromRawValue(std::type_identity<CheckedStylePreference>, const QString &rawValue) {
    return orvex::caseWithRawValue(rawValue, {CheckedStylePreference::default_, CheckedStylePreference::strikethrough,
                                              CheckedStylePreference::grayedout});
}

// Tags follow the declaration order, so light is 1 here. Reordering the enumerators changes the
// tags but not the stored texts.
int tag(TokenStylePreference style) { return static_cast<int>(style); }
int tag(ListStylePreference style) { return static_cast<int>(style); }
int tag(CheckedStylePreference style) { return static_cast<int>(style); }

// The prefix keeps titles apart where raw values coincide: "default" is a text of both the token
// and the checked style.
QString title(TokenStylePreference style) {
    return orvex::localized(QStringLiteral("tokenStyle.") + rawValue(style), foundationBundle());
}

QString title(ListStylePreference style) {
    return orvex::localized(QStringLiteral("listStyle.") + rawValue(style), foundationBundle());
}

QString title(CheckedStylePreference style) {
    return orvex::localized(QStringLiteral("checkedStyle.") + rawValue(style), foundationBundle());
}

QString symbol(ListStylePreference style) {
    switch (style) {
    case ListStylePreference::dash: return QStringLiteral("\u2013");
    case ListStylePreference::bullet: return QStringLiteral("\u2022");
    }
    return {};
}

// Separate from `symbol` because Markdown takes "-" and "*" as list markers, but not the en dash
// or the bullet character.
QString markdownSymbol(ListStylePreference style) {
    switch (style) {
    case ListStylePreference::dash: return QStringLiteral("-");
    case ListStylePreference::bullet: return QStringLiteral("*");
    }
    return {};
}

void save(TokenStylePreference style) { saveRawValue(style, PreferenceKey::tokenStyle); }
void save(ListStylePreference style) { saveRawValue(style, PreferenceKey::listStyle); }
void save(CheckedStylePreference style) { saveRawValue(style, PreferenceKey::checkedStyle); }

// The primary template is declared without a body, so a new style needs a specialisation of its
// own like these.
template <>
TokenStylePreference retrieve<TokenStylePreference>() {
    return retrieveStyle(PreferenceKey::tokenStyle, TokenStylePreference::default_, TokenStylePreference::default_);
}

template <>
ListStylePreference retrieve<ListStylePreference>() {
    // The one style whose two fallbacks differ: with nothing stored the result is `dash`, but a
    // stored text such as "star" gives `bullet`.
    return retrieveStyle(PreferenceKey::listStyle, ListStylePreference::dash, ListStylePreference::bullet);
}

template <>
CheckedStylePreference retrieve<CheckedStylePreference>() {
    return retrieveStyle(PreferenceKey::checkedStyle, CheckedStylePreference::default_, CheckedStylePreference::default_);
}

} // namespace ondrix
