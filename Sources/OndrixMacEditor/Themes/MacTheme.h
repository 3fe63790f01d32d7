#pragma once
#include "OndrixMacEditorExport.h"
#include <QImage>
#include <functional>
#include <optional>

#include "OndrixMacEditor/Themes/SystemColors.h"
#include "StyleKit/Graphics/Image.h"
#include "TextTransformation/ScreenStyleSheets/Theme.h"
#include "StyleKit/StyleKitImage.h"

namespace ondrix {

class PreferenceKey;

/// How views and their scrollers are drawn: the light or dark platform look.
enum class AppearanceName { aqua, darkAqua, vibrantDark };

/// Scroller knob styles by their raw values.
enum class ScrollerKnobStyle { defaultStyle = 0, dark = 1, light = 2 };

/// What the desktop says about its accent when a theme is made.
struct ONDRIX_MAC_EDITOR_EXPORT DesktopAccent {
    /// The desktop's accent colour; the application's own accent when the
    /// desktop reports none.
    Color controlAccentColor;
    /// The desktop asks for a colourless (graphite) look.
    bool graphiteTint = false;

    static DesktopAccent standard();
};

/// A theme as the editor's views use it: the colours of the library's
/// `Theme`, the appearance to give views, the theme's images, and how
/// artwork is chosen, tinted and cached.
/// Themed images are cached in the process's StyleKit image cache, which the
/// theme manager empties on every theme change.
class ONDRIX_MAC_EDITOR_EXPORT MacTheme : public Theme {
public:
    ~MacTheme() override;

    [[nodiscard]] virtual AppearanceName appearance() const = 0;
    [[nodiscard]] virtual AppearanceName vibrantAppearance() const = 0;
    [[nodiscard]] virtual ScrollerKnobStyle scrollerKnobStyle() const = 0;
    /// Light themes use the plain artwork; dark themes its "_dark" siblings.
    [[nodiscard]] virtual bool usesDarkArtwork() const = 0;

    /// Whether the desktop's translucent backgrounds show through; only the
    /// themes that follow the desktop use them.
    [[nodiscard]] virtual bool useBackgroundMaterials() const { return false; }
    /// The shared preference of that name, read once per theme.
    [[nodiscard]] bool useOrangeUnderGraphite() const;
    [[nodiscard]] const DesktopAccent &desktopAccent() const { return m_desktopAccent; }
    /// The application's accent, or white 120 under a graphite desktop tint
    /// unless the user asked to keep the application's accent there.
    [[nodiscard]] Color graphiteRuleAccent() const;

    /// In a dark theme the "_dark" sibling of the image when the artwork has
    /// one; otherwise the image itself.
    [[nodiscard]] StyleKitImage themedImage(StyleKitImage image) const;
    /// The themed image at 16 by 16 tinted with `iconTintColor`.
    [[nodiscard]] ImagePtr tintedIcon(StyleKitImage image) const;
    /// An application image from the editor's resources; dark themes try the
    /// name followed by "_dark" first. None when neither exists.
    [[nodiscard]] std::optional<QImage> image(const QString &named, const std::optional<Color> &tintColor = std::nullopt) const;

    [[nodiscard]] ImagePtr cachedImage(const QString &forKey, const std::function<ImagePtr()> &orMake) const;
    void cacheImage(const ImagePtr &image, const QString &forKey) const;

    /// The themed image rendered at `size` through the StyleKit cache.
    [[nodiscard]] ImagePtr image(StyleKitImage image, QSizeF size) const;
    /// The same as a template when asked, tinted (source-atop) when a colour is given.
    [[nodiscard]] ImagePtr image(StyleKitImage image, bool isTemplate, const std::optional<Color> &tintColor, QSizeF size) const;

    // The theme's images, drawn by the same rules in every theme.
    [[nodiscard]] ImagePtr imageOfSidebarIconOnTheOndrixDynamic(double ringScale, double dotScale, double innerRingScale, double dotOpacity, double ringOpacity) const;
    [[nodiscard]] ImagePtr imageOfIconToday(double ringScale, double dotScale, double innerRingScale, double dotOpacity, double ringOpacity) const;
    [[nodiscard]] ImagePtr imageOfIconTrash(double trashLidYOffset, double trashLidAngle) const;
    [[nodiscard]] ImagePtr imageOfIconArchive(double archivedYOffset) const;
    [[nodiscard]] ImagePtr imageOfProject(const std::optional<Color> &dotColor, bool showDot, int numberOfSections) const;
    [[nodiscard]] ImagePtr imageOfDateFilter(double scale, double crossScale) const;
    [[nodiscard]] ImagePtr imageOfUpcomingDot(double ringScale, double dotScale, double innerRingScale, double checkmarkDotScale, double checkmarkScale, double checkmarkRingScale) const;
    [[nodiscard]] ImagePtr imageOfCalendarLink(int dayInMonth) const;
    [[nodiscard]] ImagePtr imageOfSort(bool ascending) const;
    [[nodiscard]] ImagePtr imageOfCalendarWithDots(const QString &month, int dayInMonth) const;
    [[nodiscard]] ImagePtr imageOfCalendarInspector(int dayInMonth) const;
    [[nodiscard]] ImagePtr imageOfCalendarWithDate(const QString &dayNumber, const QString &weekDay) const;
    [[nodiscard]] ImagePtr imageOfCalendarWithRange(const QString &month) const;
    [[nodiscard]] ImagePtr imageOfOpenInCalendar(const QString &dayNumber, const QString &month) const;
    [[nodiscard]] ImagePtr imageOfLinkedMultipleNotesSelected() const;
    [[nodiscard]] ImagePtr imageOfMiniCalendarColor(const Color &calendarColor) const;
    [[nodiscard]] ImagePtr imageOfCalendarDate(const Color &activeColor, int dayInMonth) const;
    [[nodiscard]] ImagePtr plusButtonImage() const;
    [[nodiscard]] ImagePtr plusButtonHoverImage() const;
    [[nodiscard]] ImagePtr emptyTrashButtonImage() const;
    [[nodiscard]] ImagePtr emptyTrashButtonHoverImage() const;
    [[nodiscard]] ImagePtr searchButtonImage() const;
    [[nodiscard]] ImagePtr searchButtonActiveImage() const;
    [[nodiscard]] ImagePtr clearButtonImage() const;
    [[nodiscard]] ImagePtr communityButtonImage() const;
    [[nodiscard]] ImagePtr communityButtonActiveImage() const;

protected:
    explicit MacTheme(DesktopAccent desktopAccent);

    [[nodiscard]] Color system(SystemColorName name) const;
    [[nodiscard]] QString cacheKeyPrefix() const;
    /// A Bool preference read on first use and kept for the theme's lifetime.
    static bool readOnce(std::optional<bool> &kept, const PreferenceKey &key);

private:
    DesktopAccent m_desktopAccent;
    mutable std::optional<bool> m_useOrangeUnderGraphite;
};

} // namespace ondrix
