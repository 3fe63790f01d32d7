/*
 * Turns colour text into a colour. The text is first matched against a table of names, and only
 * when none fits is it read as hex. A matched name then becomes either fixed components or a
 * StyleKit colour. A new name needs an entry in both the table and the switch.
 */
#include "OndrixMacEditor/SidebarColorName.h"

#include <QLatin1String>
#include <array>
#include <utility>
#include "StyleKit/StyleKit.h"

namespace ondrix {

namespace {

// Keep the 10 in step with the entries: a surplus slot would hold a null text.
constexpr std::array<std::pair<SidebarColorName, const char *>, 10> sidebarColorNames{{
    {SidebarColorName::orange, "orange"},
    {SidebarColorName::red, "red"},
    {SidebarColorName::green, "green"},
    {SidebarColorName::blue, "blue"},
    {SidebarColorName::purple, "purple"},
    {SidebarColorName::darkText, "darkText"},
    {SidebarColorName::iCalRed, "iCalRed"},
    {SidebarColorName::calendarBlue, "calendarBlue"},
    {SidebarColorName::accentColor, "accentColor"},
    {SidebarColorName::marineBlue, "marineBlue"},
}};

// Dividing by 255.0 avoids integer division: 253 gives about 0.992, not 0.
orvex::Color sidebarColorRGB(int red, int green, int blue) { return orvex::Color(red / 255.0, green / 255.0, blue / 255.0, 1); }

} // namespace

std::optional<SidebarColorName> sidebarColorNameFromRawValue(const QString &rawValue) {
    // The match is exact, case included, so "Red" is no name and goes on to the hex reader.
    for (const auto &[name, text] : sidebarColorNames)
        if (rawValue == QLatin1String(text))
            return name;
    return std::nullopt;
}

orvex::Color color(SidebarColorName name) {
    switch (name) {
    case SidebarColorName::orange: return sidebarColorRGB(253, 136, 9);
    case SidebarColorName::red: return sidebarColorRGB(251, 66, 74);
    case SidebarColorName::green: return sidebarColorRGB(50, 187, 46);
    case SidebarColorName::blue: return sidebarColorRGB(10, 91, 254);
    case SidebarColorName::purple: return sidebarColorRGB(252, 117, 247);
    case SidebarColorName::darkText: return orvex::Color(0.58, 0.58, 0.58, 1);
    case SidebarColorName::iCalRed: return orvex::Color(0.913, 0, 0.095, 1);
    case SidebarColorName::calendarBlue: return orvex::Color(0.699, 0.827, 1.0, 1);
    case SidebarColorName::accentColor: return StyleKit::accentColor();
    case SidebarColorName::marineBlue: return StyleKit::marineBlue();
    }
    // Reached only by a value outside the enum, such as one made by a cast.
    return StyleKit::accentColor();
}

std::optional<orvex::Color> sidebarColor(const QString &text) {
    if (const auto name = sidebarColorNameFromRawValue(text))
        return color(*name);
    return orvex::Color::withHexString(text);
}

} // namespace ondrix
