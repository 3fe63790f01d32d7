/*
 * Makes the palette and finds its colours by name. Fixed colours come from a macro that writes one
 * accessor each, while derived ones are computed from accentColor or sidebarGray, so changing a
 * base also changes what is derived from it. Each accessor holds its colour in a local static, so
 * a first read can set off the first read of its base, and the order of reads does not matter as
 * long as no colour depends on itself. One table of names and accessors feeds both the ordered
 * name list and the hash lookup.
 */
#include "StyleKit/Graphics/ColorOperations.h"
#include "StyleKit/StyleKit.h"

#include <QHash>

namespace ondrix {

// Each colour lives in a function-local static: made on the first read under
// the language's thread-safe one-time initialisation, the same object after.
// Channel values are the exact decimals the artwork was made with.
#define STYLEKIT_CONSTANT_COLOR(name, r, g, b)      \
    const Color &StyleKit::name() {                 \
        static const Color color(r, g, b, 1.0);     \
        return color;                               \
    }

// The macro passes 1.0 as alpha, so these are opaque. Equal or close numbers do not tie colours
// together: dueColor and reminderRed have the same channels yet are separate objects, and
// touchbarButtonSelected has green 0.714 where accentColor has 0.71.
STYLEKIT_CONSTANT_COLOR(strokeColor, 0.0, 0.0, 0.0)
STYLEKIT_CONSTANT_COLOR(accentColor, 1.0, 0.71, 0.0)
STYLEKIT_CONSTANT_COLOR(sidebarGray, 0.529, 0.529, 0.529)
STYLEKIT_CONSTANT_COLOR(sidebarLightGray, 0.623, 0.624, 0.623)
STYLEKIT_CONSTANT_COLOR(dullYellow, 0.926, 0.806, 0.516)
STYLEKIT_CONSTANT_COLOR(dullOrange, 0.895, 0.75, 0.619)
STYLEKIT_CONSTANT_COLOR(color8, 0.823, 0.801, 0.744)
STYLEKIT_CONSTANT_COLOR(marineBlue, 0.235, 0.471, 0.592)
STYLEKIT_CONSTANT_COLOR(darkText, 0.4, 0.4, 0.4)
STYLEKIT_CONSTANT_COLOR(categoryRed, 1.0, 0.401, 0.0)
STYLEKIT_CONSTANT_COLOR(categorySeagreen, 0.265, 0.747, 0.733)
STYLEKIT_CONSTANT_COLOR(categoryPurple, 0.72, 0.554, 0.817)
STYLEKIT_CONSTANT_COLOR(categoryGreen, 0.648, 0.781, 0.499)
STYLEKIT_CONSTANT_COLOR(categoryYellow, 0.975, 0.888, 0.539)
STYLEKIT_CONSTANT_COLOR(categoryBlue, 0.534, 0.739, 0.977)
STYLEKIT_CONSTANT_COLOR(firstRunAnnotation, 0.467, 0.769, 0.706)
STYLEKIT_CONSTANT_COLOR(inspectorGrayTextColor, 0.57, 0.57, 0.57)
STYLEKIT_CONSTANT_COLOR(inspectorDisabledTextColor, 0.8, 0.8, 0.8)
STYLEKIT_CONSTANT_COLOR(inspectorTextColor, 0.15, 0.15, 0.15)
STYLEKIT_CONSTANT_COLOR(inspectorLightGrayTextColor, 0.67, 0.67, 0.67)
STYLEKIT_CONSTANT_COLOR(todayBlue, 0.423, 0.641, 0.837)
STYLEKIT_CONSTANT_COLOR(overviewGreen, 0.584, 0.738, 0.409)
STYLEKIT_CONSTANT_COLOR(searchPurple, 0.748, 0.549, 0.741)
STYLEKIT_CONSTANT_COLOR(sidebarSelection, 0.87, 0.87, 0.87)
STYLEKIT_CONSTANT_COLOR(sidebarSelectionFirstResponder, 0.8, 0.8, 0.8)
STYLEKIT_CONSTANT_COLOR(checkMarkGreen, 0.412, 0.638, 0.119)
STYLEKIT_CONSTANT_COLOR(darkButton, 0.231, 0.224, 0.208)
STYLEKIT_CONSTANT_COLOR(linkColor, 0.0, 0.404, 0.686)
STYLEKIT_CONSTANT_COLOR(touchbarButtonSelected, 1.0, 0.714, 0.0)
STYLEKIT_CONSTANT_COLOR(touchbarPersonButtonBlue, 0.351, 0.725, 0.824)
STYLEKIT_CONSTANT_COLOR(touchbarTagButtonOrange, 1.0, 0.578, 0.155)
STYLEKIT_CONSTANT_COLOR(attachmentGreen, 0.486, 0.773, 0.518)
STYLEKIT_CONSTANT_COLOR(dueColor, 1.0, 0.247, 0.247)
STYLEKIT_CONSTANT_COLOR(trashGray, 0.569, 0.569, 0.569)
STYLEKIT_CONSTANT_COLOR(toDoRed, 0.988, 0.373, 0.373)
STYLEKIT_CONSTANT_COLOR(scratchPadPurple, 0.749, 0.549, 0.741)
STYLEKIT_CONSTANT_COLOR(tagColor, 1.0, 0.578, 0.215)
STYLEKIT_CONSTANT_COLOR(returnBlue, 0.212, 0.557, 1.0)
STYLEKIT_CONSTANT_COLOR(reminderRed, 1.0, 0.247, 0.247)
STYLEKIT_CONSTANT_COLOR(linkPurple, 0.6, 0.557, 1.0)
STYLEKIT_CONSTANT_COLOR(tableGray, 0.627, 0.627, 0.627)
STYLEKIT_CONSTANT_COLOR(peopleColor, 0.369, 0.725, 0.821)
STYLEKIT_CONSTANT_COLOR(dividerPurple, 0.835, 0.42, 1.0)

#undef STYLEKIT_CONSTANT_COLOR

// Derived colours read their base through its property, three times for the
// HSB ones (hue, the kept component, alpha), as the palette was built.
const Color &StyleKit::accentColorBorder() {
    // Lowers only the accent's saturation. By the usual HSB formulas (1.0, 0.71, 0.0) has hue 0.71
    // / 6, about 0.118, with saturation and brightness 1; at saturation 0.365 blue rises to 1 -
    // 0.365 = 0.635 and green to about 0.894.
    static const Color color = colorWithHSB(hueComponent(accentColor()), 0.365, brightnessComponent(accentColor()),
                                            accentColor().alpha());
    return color;
}

// Takes the same steps as accentColorBorder with saturation 0.036, which leaves a near-white tint
// of about (1.0, 0.99, 0.964).
const Color &StyleKit::accentColorBackground() {
    static const Color color = colorWithHSB(hueComponent(accentColor()), 0.036, brightnessComponent(accentColor()),
                                            accentColor().alpha());
    return color;
}

// Replaces only the brightness. sidebarGray has three equal channels, so its saturation is 0 and
// the result is the plain grey 0.77 whatever its hue; giving sidebarGray a tint would carry that
// tint into this colour.
const Color &StyleKit::grayColorBorder() {
    static const Color color = colorWithHSB(hueComponent(sidebarGray()), saturationComponent(sidebarGray()), 0.77,
                                            sidebarGray().alpha());
    return color;
}

// Works like grayColorBorder with brightness 0.96, and stays neutral only while sidebarGray does.
const Color &StyleKit::grayColorBackground() {
    static const Color color = colorWithHSB(hueComponent(sidebarGray()), saturationComponent(sidebarGray()), 0.96,
                                            sidebarGray().alpha());
    return color;
}

// Starts from a colour that is itself derived, so the first read runs through
// accentColorBackground to accentColor before black is blended in. Neither of those may come to
// read this one: re-entering a static's initialisation is undefined behaviour.
const Color &StyleKit::accentColorDarkerBackground() {
    static const Color color = blendedColor(accentColorBackground(), 0.03, SystemColor::black);
    return color;
}

// Lowers the accent's brightness from 1 to 0.9, so its channels shrink in proportion to about
// (0.9, 0.639, 0.0).
const Color &StyleKit::accentHoverColor() {
    static const Color color = colorWithHSB(hueComponent(accentColor()), saturationComponent(accentColor()), 0.9,
                                            accentColor().alpha());
    return color;
}

const Color &StyleKit::grayColorHighlight() {
    static const Color color = withAlphaComponent(sidebarGray(), 0.06);
    return color;
}

namespace {

// Holds a pointer to the accessor and not to the colour, so filling the table makes no colour.
struct NamedColor {
    const char *name;
    const Color &(*read)();
};

// colorNames returns this order, which follows the header's declarations. A new colour needs a row
// here as well as its accessor, otherwise colorNamed answers null for it.
const std::vector<NamedColor> &namedColors() {
    static const std::vector<NamedColor> colors = {
        {"strokeColor", &StyleKit::strokeColor},
        {"accentColor", &StyleKit::accentColor},
        {"sidebarGray", &StyleKit::sidebarGray},
        {"sidebarLightGray", &StyleKit::sidebarLightGray},
        {"dullYellow", &StyleKit::dullYellow},
        {"dullOrange", &StyleKit::dullOrange},
        {"color8", &StyleKit::color8},
        {"marineBlue", &StyleKit::marineBlue},
        {"darkText", &StyleKit::darkText},
        {"accentColorBorder", &StyleKit::accentColorBorder},
        {"accentColorBackground", &StyleKit::accentColorBackground},
        {"grayColorBorder", &StyleKit::grayColorBorder},
        {"grayColorBackground", &StyleKit::grayColorBackground},
        {"categoryRed", &StyleKit::categoryRed},
        {"categorySeagreen", &StyleKit::categorySeagreen},
        {"categoryPurple", &StyleKit::categoryPurple},
        {"categoryGreen", &StyleKit::categoryGreen},
        {"categoryYellow", &StyleKit::categoryYellow},
        {"categoryBlue", &StyleKit::categoryBlue},
        {"firstRunAnnotation", &StyleKit::firstRunAnnotation},
        {"inspectorGrayTextColor", &StyleKit::inspectorGrayTextColor},
        {"inspectorDisabledTextColor", &StyleKit::inspectorDisabledTextColor},
        {"inspectorTextColor", &StyleKit::inspectorTextColor},
        {"inspectorLightGrayTextColor", &StyleKit::inspectorLightGrayTextColor},
        {"todayBlue", &StyleKit::todayBlue},
        {"overviewGreen", &StyleKit::overviewGreen},
        {"searchPurple", &StyleKit::searchPurple},
        {"sidebarSelection", &StyleKit::sidebarSelection},
        {"sidebarSelectionFirstResponder", &StyleKit::sidebarSelectionFirstResponder},
        {"checkMarkGreen", &StyleKit::checkMarkGreen},
        {"darkButton", &StyleKit::darkButton},
        {"accentColorDarkerBackground", &StyleKit::accentColorDarkerBackground},
        {"accentHoverColor", &StyleKit::accentHoverColor},
        {"grayColorHighlight", &StyleKit::grayColorHighlight},
        {"linkColor", &StyleKit::linkColor},
        {"touchbarButtonSelected", &StyleKit::touchbarButtonSelected},
        {"touchbarPersonButtonBlue", &StyleKit::touchbarPersonButtonBlue},
        {"touchbarTagButtonOrange", &StyleKit::touchbarTagButtonOrange},
        {"attachmentGreen", &StyleKit::attachmentGreen},
        {"dueColor", &StyleKit::dueColor},
        {"trashGray", &StyleKit::trashGray},
        {"toDoRed", &StyleKit::toDoRed},
        {"scratchPadPurple", &StyleKit::scratchPadPurple},
        {"tagColor", &StyleKit::tagColor},
        {"returnBlue", &StyleKit::returnBlue},
        {"reminderRed", &StyleKit::reminderRed},
        {"linkPurple", &StyleKit::linkPurple},
        {"tableGray", &StyleKit::tableGray},
        {"peopleColor", &StyleKit::peopleColor},
        {"dividerPurple", &StyleKit::dividerPurple},
    };
    return colors;
}

} // namespace

const std::vector<QString> &StyleKit::colorNames() {
    static const std::vector<QString> names = [] {
        std::vector<QString> result;
        for (const auto &entry : namedColors())
            result.push_back(QString::fromLatin1(entry.name));
        return result;
    }();
    return names;
}

// The hash is filled from the table on the first call, and keys match exactly, including case.
// Only the requested accessor runs, so a lookup makes that colour and, for a derived one, its
// bases.
const Color *StyleKit::colorNamed(QStringView name) {
    static const QHash<QString, const Color &(*)()> lookup = [] {
        QHash<QString, const Color &(*)()> result;
        for (const auto &entry : namedColors())
            result.insert(QString::fromLatin1(entry.name), entry.read);
        return result;
    }();
    const auto found = lookup.constFind(name.toString());
    // The accessor returns a reference to its static, so the address stays valid after this call
    // and must not be deleted by the caller.
    return found == lookup.constEnd() ? nullptr : &(*found)();
}

} // namespace ondrix
