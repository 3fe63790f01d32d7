#pragma once
#include "OndrixMacEditorExport.h"
#include <QObject>
#include <functional>
#include <memory>
#include <optional>

#include "OndrixMacEditor/Themes/MacTheme.h"

namespace ondrix {

class SystemAppearance;

/// The one holder of the editor's current theme. It chooses the theme from
/// the user's appearance preference and the desktop's look, follows the
/// desktop's changes, and after every effective change replaces the theme
/// object, empties the rendered-image cache and fires `themeChange` once.
/// Main thread only.
class ONDRIX_MAC_EDITOR_EXPORT ThemeManager : public QObject {
    Q_OBJECT
public:
    enum class Appearance { system, dark, light };

    /// The process's manager over the desktop's look, made on first use.
    static ThemeManager &shared();

    /// A manager over the given appearance source; makes its first theme at
    /// once, without announcing it.
    explicit ThemeManager(std::shared_ptr<SystemAppearance> systemAppearance, QObject *parent = nullptr);
    ~ThemeManager() override;

    [[nodiscard]] std::shared_ptr<const MacTheme> theme() const { return m_theme; }

    [[nodiscard]] bool alwaysUsesSystemTheme() const { return m_alwaysUsesSystemTheme; }
    /// True ignores the appearance preference; takes effect at the next update.
    void setAlwaysUsesSystemTheme(bool alwaysUsesSystemTheme) { m_alwaysUsesSystemTheme = alwaysUsesSystemTheme; }

    /// A veto: while it answers false, updates change nothing.
    void setShouldRefreshHandler(std::function<bool()> handler) { m_shouldRefreshHandler = std::move(handler); }

    [[nodiscard]] std::optional<Color> lastUsedAccentColor() const { return m_lastUsedAccentColor; }

    /// Re-evaluates the theme; fires `themeChange` after an effective change
    /// when `notify` is true.
    void updateTheme(bool notify);
    [[nodiscard]] std::shared_ptr<MacTheme> makeTheme(Appearance appearance) const;
    [[nodiscard]] bool isDarkAppearance() const;

    /// Whether `current` differs from `previous` in class, in its use of the
    /// desktop's translucent backgrounds, or in accent from `recordedAccent`.
    [[nodiscard]] static bool themeDiffers(const MacTheme &current, const MacTheme *previous,
                                           const std::optional<Color> &recordedAccent);

signals:
    /// After each effective theme change; read `theme()` again.
    void themeChange();

private:
    void systemAppearanceDidChange();
    void systemColorsDidChange();

    std::shared_ptr<SystemAppearance> m_systemAppearance;
    std::shared_ptr<const MacTheme> m_theme;
    bool m_alwaysUsesSystemTheme = false;
    std::function<bool()> m_shouldRefreshHandler;
    std::optional<Color> m_lastUsedAccentColor;
};

[[nodiscard]] ONDRIX_MAC_EDITOR_EXPORT QString rawValue(ThemeManager::Appearance appearance);
[[nodiscard]] ONDRIX_MAC_EDITOR_EXPORT std::optional<ThemeManager::Appearance> fromRawValue(std::type_identity<ThemeManager::Appearance>,
                                                                   const QString &rawValue);

} // namespace ondrix
