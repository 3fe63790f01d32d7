/*
 * Defines a fixed palette in which each colour has a stored hexadecimal text, a parsed colour
 * value and a localised name. The hexadecimal text is the raw value that leads back to the palette
 * entry, while the case name serves only to build the localisation key. Both switches and the list
 * of all colours must cover every entry.
 */
#include "LibraryManager/Models/SettingsParts/CategoryColor.h"

#include "Core/FoundationBundle.h"
#include "OrvexFoundation/Core/RawRepresentable.h"
#include "OrvexFoundation/Text/Localization.h"

namespace ondrix {

namespace {

// Supplies the last part of the localisation key, so renaming a text here changes which
// translation `colorName` looks up.
QString caseName(CategoryColor color) {
    switch (color) {
    case CategoryColor::red: return QStringLiteral("red");
    case CategoryColor::brown: return QStringLiteral("brown");
    case CategoryColor::purple: return QStringLiteral("purple");
    case CategoryColor::green: return QStringLiteral("green");
    case CategoryColor::magenta: return QStringLiteral("magenta");
    case CategoryColor::gray: return QStringLiteral("gray");
    case CategoryColor::pink: return QStringLiteral("pink");
    case CategoryColor::babyBlue: return QStringLiteral("babyBlue");
    case CategoryColor::lightGreen: return QStringLiteral("lightGreen");
    case CategoryColor::yellow: return QStringLiteral("yellow");
    case CategoryColor::seaGreen: return QStringLiteral("seaGreen");
    case CategoryColor::darkPurple: return QStringLiteral("darkPurple");
    }
    return {};
}

} // namespace

// Changing a text here means that categories stored with the old one no longer match a palette
// entry in `fromRawValue`.
QString rawValue(CategoryColor color) {
    switch (color) {
    case CategoryColor::red: return QStringLiteral("#ff6500");
    case CategoryColor::brown: return QStringLiteral("#deb892");
    case CategoryColor::purple: return QStringLiteral("#b88dd1");
    case CategoryColor::green: return QStringLiteral("#7ed478");
    case CategoryColor::magenta: return QStringLiteral("#f67bea");
    case CategoryColor::gray: return QStringLiteral("#b1babf");
    case CategoryColor::pink: return QStringLiteral("#ff7c81");
    case CategoryColor::babyBlue: return QStringLiteral("#8ec3ff");
    case CategoryColor::lightGreen: return QStringLiteral("#acc38a");
    case CategoryColor::yellow: return QStringLiteral("#c3b557");
    case CategoryColor::seaGreen: return QStringLiteral("#43bfbb");
    case CategoryColor::darkPurple: return QStringLiteral("#7e7e9f");
    }
    return {};
}

// Also the search list of `fromRawValue`: a colour missing here could not be found by its text.
QList<CategoryColor> allCategoryColors() {
    using C = CategoryColor;
    return {C::red,  C::brown,    C::purple,     C::green,  C::magenta,  C::gray,
            C::pink, C::babyBlue, C::lightGreen, C::yellow, C::seaGreen, C::darkPurple};
}

std::optional<CategoryColor> fromRawValue(std::type_identity<CategoryColor>, const QString &rawValue) {
    for (const CategoryColor color : allCategoryColors()) {
        // The qualified name is needed because the parameter `rawValue` hides the function. The
        // comparison is case-sensitive, so "#ff6500" gives `red` but "#FF6500" matches nothing.
        if (ondrix::rawValue(color) == rawValue)
            return color;
    }
    return std::nullopt;
}

orvex::Color colorValue(CategoryColor color) {
    // The palette texts are all valid colour texts.
    return orvex::Color::withHexString(rawValue(color)).value_or(orvex::Color());
}

// For `red` the key is "color.red". The text is looked up on each call and not kept.
QString colorName(CategoryColor color) {
    return orvex::localized(QStringLiteral("color.") + caseName(color), foundationBundle());
}

} // namespace ondrix
