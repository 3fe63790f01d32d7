#pragma once
#include <QDir>
#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>

#include "OndrixMacEditor/Themes/MacTheme.h"
#include "OndrixMacEditor/Themes/SystemAppearance.h"

namespace themetests {

using ondrix::Color;

/// Gives the test its own preference files (shared suite and own defaults).
class ScratchPreferences {
public:
    ScratchPreferences();
    ~ScratchPreferences();
    ScratchPreferences(const ScratchPreferences &) = delete;
    ScratchPreferences &operator=(const ScratchPreferences &) = delete;

private:
    QTemporaryDir m_folder;
    QByteArray m_containers;
    QByteArray m_config;
};

/// A desktop whose look the test sets.
class FakeSystemAppearance : public ondrix::SystemAppearance {
    Q_OBJECT
public:
    [[nodiscard]] bool isDarkAppearance() const override { return dark; }
    [[nodiscard]] ondrix::DesktopAccent accent() const override { return desktopAccent; }

    bool dark = false;
    ondrix::DesktopAccent desktopAccent = ondrix::DesktopAccent::standard();
};

/// Reads the theme tables' colour notation: "white 130" (255ths), "white
/// 0.76" (a fraction), "RGB 136 138 140", "calibrated white 0.7", "white",
/// "black", "X at 0.5", "`member`" and "`member(flag:)` with true" (asked of
/// the theme), "StyleKit `name`", "transparent", "system NAME" (the desktop
/// colour for the theme's appearance) and "tinted S B" (the theme's accent
/// with saturation S and brightness B).
[[nodiscard]] Color colorFromNotation(const QString &notation, const ondrix::MacTheme &theme);

[[nodiscard]] bool sameColor(const Color &a, const Color &b);
[[nodiscard]] std::string describe(const Color &color);

struct ColorRow {
    const char *member;
    std::function<Color(const ondrix::MacTheme &)> value;
    const char *expected;
};

} // namespace themetests
