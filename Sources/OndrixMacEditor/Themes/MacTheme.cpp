/*
 * Chooses, draws, tints and caches the pictures the editor's views show, in a light or a dark
 * version. Calls reach StyleKit in two ways: named artwork goes through `themedImage` and
 * StyleKit's own sized lookup and is tinted afterwards, while parameterised drawings mostly go
 * through `cachedImage`, which stores the result under a text key. `usesDarkArtwork`, answered by
 * the concrete theme, picks the drawing and the key prefix. Keys do not spell out the theme's own
 * accent or text colours, so the shared cache must be emptied when the theme changes.
 */
#include "OndrixMacEditor/Themes/MacTheme.h"

#include <QFile>
#include <QPainter>

#include "OndrixMacEditor/Themes/ThemeColors.h"
#include "OndrixMacEditor/Themes/ThemePreferenceKeys.h"
#include "StyleKit/StyleKit.h"
#include "StyleKit/StyleKitCache.h"

namespace ondrix {

using namespace ThemeColors;

namespace {

QString number(double value) { return cacheKeyNumber(value); }

// Compares doubles exactly, so a resting value has to arrive as the same literal: 0.85 matches
// 0.85, while 0.849 counts as an animation frame.
bool isOneOf(double value, std::initializer_list<double> allowed) {
    return std::find(allowed.begin(), allowed.end(), value) != allowed.end();
}

// A null image passes through untouched, so callers can hand over a lookup's result unchecked.
// Without a tint the very same image pointer is returned and no variant is made.
ImagePtr tinted(const ImagePtr &image, const std::optional<Color> &tint) {
    if (!image || !tint)
        return image;
    // Source-atop paints the colour only where the image already has coverage, so the shape and
    // its soft edges survive and the surroundings stay clear.
    return image->coloredVariant(*tint, CompositingOperation::sourceAtop);
}

} // namespace

// Never reports graphite, so a theme built from this value gets the application's accent from
// `graphiteRuleAccent`.
DesktopAccent DesktopAccent::standard() { return DesktopAccent{StyleKit::accentColor(), false}; }

// The accent is taken once here and kept, so a change on the desktop calls for a new theme object.
MacTheme::MacTheme(DesktopAccent desktopAccent) : m_desktopAccent(std::move(desktopAccent)) {}
MacTheme::~MacTheme() = default;

// An empty optional means "not read yet", which keeps a stored false distinct from an unread
// value. The caller owns the slot, so each preference needs its own; a later change to the
// preference is not seen through a filled slot.
bool MacTheme::readOnce(std::optional<bool> &kept, const PreferenceKey &key) {
    if (!kept)
        kept = ThemePreferenceKeys::isSet(key);
    return *kept;
}

// Fills its slot from a const method, which is why the field is mutable.
bool MacTheme::useOrangeUnderGraphite() const {
    return readOnce(m_useOrangeUnderGraphite, ThemePreferenceKeys::useOrangeUnderGraphite());
}

Color MacTheme::graphiteRuleAccent() const {
    // The preference is looked up only when the desktop asks for graphite, because the left
    // operand decides first.
    if (m_desktopAccent.graphiteTint && !useOrangeUnderGraphite())
        return white(120);
    return StyleKit::accentColor();
}

Color MacTheme::system(SystemColorName name) const { return systemColor(name, usesDarkArtwork()); }

// Light and dark drawings share one cache. The prefix keeps them apart, so every key whose drawing
// depends on the look has to start with it.
QString MacTheme::cacheKeyPrefix() const {
    return usesDarkArtwork() ? QStringLiteral("theme_dark_") : QStringLiteral("theme_light_");
}

StyleKitImage MacTheme::themedImage(StyleKitImage image) const {
    if (!usesDarkArtwork())
        return image;
    // Builds the sibling's name from the raw value and asks whether such artwork exists; when it
    // does not, the plain image stands in, so a missing dark drawing never leaves a gap.
    return StyleKitImage::fromRawValue(image.rawValue() + QStringLiteral("_dark")).value_or(image);
}

ImagePtr MacTheme::tintedIcon(StyleKitImage image) const {
    // `this->` is needed because the parameter `image` hides the method of the same name.
    return this->image(image, false, iconTintColor(), QSizeF(16, 16));
}

// Works on resource files instead of StyleKit artwork and bypasses the image cache, so each call
// loads the file again and repeats the tinting.
std::optional<QImage> MacTheme::image(const QString &named, const std::optional<Color> &tintColor) const {
    const auto load = [](const QString &name) -> std::optional<QImage> {
        const QString path = QStringLiteral(":/OndrixMacEditor/Images/") + name + QStringLiteral(".png");
        if (!QFile::exists(path))
            return std::nullopt;
        // The file can exist and still fail to decode. Reporting that as nothing lets a broken
        // dark file fall back to the plain one.
        QImage loaded(path);
        if (loaded.isNull())
            return std::nullopt;
        return loaded;
    };
    // For the name "Foo" a dark theme tries Foo_dark.png, then Foo.png; a light theme goes
    // straight to Foo.png.
    std::optional<QImage> found = usesDarkArtwork() ? load(named + QStringLiteral("_dark")) : std::nullopt;
    if (!found)
        found = load(named);
    if (!found || !tintColor)
        return found;
    // The conversion gives the picture an alpha channel, which source-atop needs to respect its
    // outline, in a format QPainter can draw into. An indexed image, for example, could not be
    // painted on directly.
    QImage result = found->convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&result);
    painter.setCompositionMode(QPainter::CompositionMode_SourceAtop);
    // The fill covers the whole rectangle, yet transparent pixels stay transparent. A tint with
    // alpha 1 replaces the colour of the covered pixels, and one with alpha 0.5 mixes half of it
    // in.
    painter.fillRect(result.rect(), QColor::fromRgbF(float(tintColor->red()), float(tintColor->green()),
                                                     float(tintColor->blue()), float(tintColor->alpha())));
    return result;
}

// Runs `orMake` at most once per call, and not at all on a hit. The key must therefore name
// everything that changes the drawing, apart from what stays fixed until the cache is next
// emptied.
ImagePtr MacTheme::cachedImage(const QString &forKey, const std::function<ImagePtr()> &orMake) const {
    auto &images = StyleKitCache::shared().images;
    const auto hit = images.constFind(forKey);
    if (hit != images.cend())
        return *hit;
    // The drawing is made before anything is inserted, and the insert looks the key up afresh, so
    // `orMake` may use the cache itself. A null result is stored like any other and is then
    // returned as a hit.
    ImagePtr made = orMake();
    cacheImage(made, forKey);
    return made;
}

// Replaces whatever is stored under the key, without a null check.
void MacTheme::cacheImage(const ImagePtr &image, const QString &forKey) const {
    StyleKitCache::shared().images.insert(forKey, image);
}

ImagePtr MacTheme::image(StyleKitImage image, QSizeF size) const { return this->image(image, false, std::nullopt, size); }

ImagePtr MacTheme::image(StyleKitImage image, bool isTemplate, const std::optional<Color> &tintColor, QSizeF size) const {
    // The tint is applied after StyleKit's cached lookup, so the colour plays no part in that
    // lookup and one cached drawing can serve several tints.
    return tinted(themedImage(image).cachedImage(size, isTemplate, ResizingBehavior::aspectFit), tintColor);
}

// Animated glyphs are cached only in their resting states: an animation frame
// would fill the cache with images that are never asked for again.

ImagePtr MacTheme::imageOfSidebarIconOnTheOndrixDynamic(double ringScale, double dotScale, double innerRingScale,
                                                        double dotOpacity, double ringOpacity) const {
    // Captures the arguments by value, so the same drawing call serves both the uncached frame and
    // the cached resting state.
    const auto make = [=] {
        return StyleKit::imageOfSidebarIconOnTheOndrixDynamic(ringScale, dotScale, innerRingScale, dotOpacity, ringOpacity);
    };
    // Every argument must rest before the result is kept. That bounds the cache to 2 × 2 × 3 × 2 ×
    // 2 = 48 combinations; a ringScale of 0.5 alone makes the call draw afresh.
    if (!(isOneOf(ringScale, {0, 1}) && isOneOf(dotScale, {0, 1}) && isOneOf(innerRingScale, {1, 0, 0.85})
          && isOneOf(dotOpacity, {0, 1}) && isOneOf(ringOpacity, {0, 1})))
        return make();
    // The look's prefix is left out because the same drawing serves light and dark. The
    // underscores stop neighbouring numbers from running together.
    return cachedImage(QStringLiteral("theme_imageOfSidebarIconOnTheOndrixDynamic_") + number(ringScale) + '_'
                           + number(dotScale) + '_' + number(innerRingScale) + '_' + number(dotOpacity) + '_'
                           + number(ringOpacity),
                       make);
}

ImagePtr MacTheme::imageOfUpcomingDot(double ringScale, double dotScale, double innerRingScale, double checkmarkDotScale,
                                      double checkmarkScale, double checkmarkRingScale) const {
    const auto make = [=] {
        return StyleKit::imageOfUpcomingDot(ringScale, dotScale, innerRingScale, checkmarkDotScale, checkmarkScale,
                                            checkmarkRingScale);
    };
    // Six arguments rest independently here, giving 2 × 2 × 3 × 3 × 2 × 3 = 216 possible entries.
    // A new resting value has to be added to its list, or that state is redrawn on each call.
    if (!(isOneOf(ringScale, {0, 1}) && isOneOf(dotScale, {0, 1}) && isOneOf(innerRingScale, {1, 0, 0.85})
          && isOneOf(checkmarkDotScale, {1, 0, 0.95}) && isOneOf(checkmarkScale, {0, 1})
          && isOneOf(checkmarkRingScale, {1, 0, 0.85})))
        return make();
    return cachedImage(QStringLiteral("theme_imageOfUpcomingDot_") + number(ringScale) + '_' + number(dotScale) + '_'
                           + number(innerRingScale) + '_' + number(checkmarkDotScale) + '_' + number(checkmarkScale)
                           + '_' + number(checkmarkRingScale),
                       make);
}

ImagePtr MacTheme::imageOfIconToday(double ringScale, double dotScale, double innerRingScale, double dotOpacity,
                                    double ringOpacity) const {
    // The look is read once, before the lambda, so the lambda needs no access to the theme.
    const bool dark = usesDarkArtwork();
    const auto make = [=] {
        return dark ? StyleKit::imageOfSidebarIconTodayDynamic_dark(ringScale, dotScale, innerRingScale, dotOpacity, ringOpacity)
                    : StyleKit::imageOfSidebarIconTodayDynamic(ringScale, dotScale, innerRingScale, dotOpacity, ringOpacity);
    };
    if (!(ringScale == 0 && dotScale == 1 && dotOpacity == 1 && ringOpacity == 0))
        return make();
    // One resting state is cached, so the key needs no numbers.
    return cachedImage(cacheKeyPrefix() + QStringLiteral("imageOfIconToday"), make);
}

ImagePtr MacTheme::imageOfIconTrash(double trashLidYOffset, double trashLidAngle) const {
    const bool dark = usesDarkArtwork();
    const auto make = [=] {
        return dark ? StyleKit::imageOfSidebarIconTrashDynamic_dark(trashLidYOffset, trashLidAngle)
                    : StyleKit::imageOfSidebarIconTrashDynamic(trashLidYOffset, trashLidAngle);
    };
    // The closed lid, with no offset and no angle, is the state that is kept; a lid at offset 0
    // but angle 10 is drawn anew.
    if (!(trashLidYOffset == 0 && trashLidAngle == 0))
        return make();
    return cachedImage(cacheKeyPrefix() + QStringLiteral("imageOfIconTrash"), make);
}

ImagePtr MacTheme::imageOfIconArchive(double archivedYOffset) const {
    const bool dark = usesDarkArtwork();
    const auto make = [=] {
        return dark ? StyleKit::imageOfSidebarIconArchiveDynamic_dark(archivedYOffset)
                    : StyleKit::imageOfSidebarIconArchiveDynamic(archivedYOffset);
    };
    if (archivedYOffset != 0)
        return make();
    return cachedImage(cacheKeyPrefix() + QStringLiteral("imageOfIconArchive"), make);
}

ImagePtr MacTheme::imageOfDateFilter(double scale, double crossScale) const {
    const bool dark = usesDarkArtwork();
    const auto make = [=] {
        return dark ? StyleKit::imageOfDateFilter_dark(scale, crossScale) : StyleKit::imageOfDateFilter(scale, crossScale);
    };
    // Rest here means full scale with the cross shrunk to nothing, not all zeros.
    if (!(scale == 1 && crossScale == 0))
        return make();
    return cachedImage(cacheKeyPrefix() + QStringLiteral("imageOfDateFilter"), make);
}

ImagePtr MacTheme::imageOfProject(const std::optional<Color> &dotColor, bool showDot, int numberOfSections) const {
    // A missing dot colour becomes transparent, so StyleKit still receives a colour.
    const Color dot = dotColor.value_or(transparent);
    const Color project = accentColor();
    const bool dark = usesDarkArtwork();
    // The caller's values go into the key because they vary from project to project under one
    // theme. The accent is left out, as it belongs to the theme and goes stale only when the cache
    // is emptied anyway.
    const QString key = cacheKeyPrefix() + QStringLiteral("imageOfProject_") + QString::number(numberOfSections) + '_'
                        + (showDot ? QStringLiteral("true") : QStringLiteral("false")) + '_'
                        + number(dotColor ? dotColor->red() : 0) + '_' + number(dotColor ? dotColor->green() : 0) + '_'
                        + number(dotColor ? dotColor->blue() : 0);
    return cachedImage(key, [=] {
        return dark ? StyleKit::imageOfProject_dark(dot, project, numberOfSections, showDot)
                    : StyleKit::imageOfProject(dot, project, numberOfSections, showDot);
    });
}

ImagePtr MacTheme::imageOfSort(bool ascending) const {
    const Color inactive = usesDarkArtwork() ? textColor() : rgb(136, 138, 140);
    const Color active = accentColor();
    // Both colours come from the theme and are absent from the key, so an entry holds the colours
    // of the theme that first drew it until the cache is emptied.
    return cachedImage(cacheKeyPrefix() + (ascending ? QStringLiteral("imageOfSortAscending") : QStringLiteral("imageOfSortDescending")),
                       [=] {
                           return ascending ? StyleKit::imageOfSortAscending(inactive, active)
                                            : StyleKit::imageOfSortDescending(inactive, active);
                       });
}

ImagePtr MacTheme::imageOfLinkedMultipleNotesSelected() const {
    const bool dark = usesDarkArtwork();
    const Color inactive = dark ? secondaryTextColor() : white(186);
    const Color active = accentColor();
    return cachedImage(cacheKeyPrefix() + QStringLiteral("imageOfLinkedMultipleNotesSelected"), [=] {
        const ImagePtr image = dark ? StyleKit::imageOfLinkedMultipleNotesSelected_dark(inactive, active)
                                    : StyleKit::imageOfLinkedMultipleNotesSelected(inactive, active);
        // Resizing happens inside the maker, so the 20 by 16 result is what gets cached and a hit
        // does no scaling.
        return image->resized(QSizeF(20, 16));
    });
}

ImagePtr MacTheme::imageOfCalendarLink(int dayInMonth) const {
    const bool dark = usesDarkArtwork();
    // The day is part of the key, so a month of use leaves at most 31 entries for each look.
    return cachedImage(cacheKeyPrefix() + QStringLiteral("imageOfCalendarLink_") + QString::number(dayInMonth), [=] {
        return dark ? StyleKit::imageOfCalendarLink_dark(dayInMonth) : StyleKit::imageOfCalendarLink(dayInMonth);
    });
}

ImagePtr MacTheme::imageOfCalendarInspector(int dayInMonth) const {
    const bool dark = usesDarkArtwork();
    return cachedImage(cacheKeyPrefix() + QStringLiteral("imageOfCalendarInspector_") + QString::number(dayInMonth), [=] {
        return dark ? StyleKit::imageOfCalendarInspector_dark(dayInMonth) : StyleKit::imageOfCalendarInspector(dayInMonth);
    });
}

ImagePtr MacTheme::imageOfCalendarWithDots(const QString &month, int dayInMonth) const {
    const bool dark = usesDarkArtwork();
    // Month text and day both appear in the drawing, so both are in the key; the same day in
    // another month gets its own entry.
    return cachedImage(cacheKeyPrefix() + QStringLiteral("imageOfCalendarWithDots_") + month + '_' + QString::number(dayInMonth),
                       [=] {
                           return dark ? StyleKit::imageOfCalendarWithDots_dark(month, dayInMonth)
                                       : StyleKit::imageOfCalendarWithDots(month, dayInMonth);
                       });
}

ImagePtr MacTheme::imageOfCalendarWithRange(const QString &month) const {
    const bool dark = usesDarkArtwork();
    return cachedImage(cacheKeyPrefix() + QStringLiteral("imageOfCalendarWithRange_") + month, [=] {
        return dark ? StyleKit::imageOfCalendarWithRange_dark(month) : StyleKit::imageOfCalendarWithRange(month);
    });
}

ImagePtr MacTheme::imageOfCalendarWithDate(const QString &dayNumber, const QString &weekDay) const {
    const bool dark = usesDarkArtwork();
    // The texts are used as given, so the same date written in another language makes a separate
    // entry.
    return cachedImage(cacheKeyPrefix() + QStringLiteral("imageOfCalendarWithDate_") + dayNumber + '_' + weekDay, [=] {
        return dark ? StyleKit::imageOfCalendarWithDate_dark(dayNumber, weekDay)
                    : StyleKit::imageOfCalendarWithDate(dayNumber, weekDay);
    });
}

ImagePtr MacTheme::imageOfOpenInCalendar(const QString &dayNumber, const QString &month) const {
    const bool dark = usesDarkArtwork();
    return cachedImage(cacheKeyPrefix() + QStringLiteral("imageOfOpenInCalendar_") + dayNumber + '_' + month, [=] {
        return dark ? StyleKit::imageOfOpenInCalendar_dark(dayNumber, month) : StyleKit::imageOfOpenInCalendar(dayNumber, month);
    });
}

// Drawn on each call, without `cachedImage`: the colour comes from the caller, and no key is kept
// for it.
ImagePtr MacTheme::imageOfMiniCalendarColor(const Color &calendarColor) const {
    return usesDarkArtwork() ? StyleKit::imageOfMiniCalendarColor_dark(calendarColor)
                             : StyleKit::imageOfMiniCalendarColor(calendarColor);
}

ImagePtr MacTheme::imageOfCalendarDate(const Color &activeColor, int dayInMonth) const {
    // StyleKit takes two colours for this drawing, and both are given the same one.
    return usesDarkArtwork() ? StyleKit::imageOfCalendarDate_dark(activeColor, activeColor, dayInMonth)
                             : StyleKit::imageOfCalendarDate(activeColor, activeColor, dayInMonth);
}

ImagePtr MacTheme::plusButtonImage() const { return image(StyleKitImage::plusButton, false, accentColor(), QSizeF(26, 26)); }
ImagePtr MacTheme::plusButtonHoverImage() const {
    // Differs from the resting button in tint alone, so both states start from the same artwork at
    // the same size.
    return image(StyleKitImage::plusButton, false, accentColorOnHover(), QSizeF(26, 26));
}

// These two name their dark drawing outright rather than through
// `themedImage`, so they stay right in a theme that overrides it.
ImagePtr MacTheme::emptyTrashButtonImage() const {
    const StyleKitImage trash = usesDarkArtwork() ? StyleKitImage::emptyTrashButton_dark : StyleKitImage::emptyTrashButton;
    return tinted(trash.cachedImage(QSizeF(26, 26), false, ResizingBehavior::aspectFit), accentColor());
}
ImagePtr MacTheme::emptyTrashButtonHoverImage() const {
    const StyleKitImage trash = usesDarkArtwork() ? StyleKitImage::emptyTrashButton_dark : StyleKitImage::emptyTrashButton;
    return tinted(trash.cachedImage(QSizeF(26, 26), false, ResizingBehavior::aspectFit), accentColorOnHover());
}
ImagePtr MacTheme::searchButtonImage() const {
    // Uses the plain drawing in both looks; the tint alone adapts it to the theme.
    return tinted(StyleKitImage(StyleKitImage::searchButton).cachedImage(QSizeF(20, 20), false, ResizingBehavior::aspectFit),
                  secondaryLabelColor());
}
ImagePtr MacTheme::searchButtonActiveImage() const {
    return tinted(StyleKitImage(StyleKitImage::searchButton).cachedImage(QSizeF(20, 20), false, ResizingBehavior::aspectFit),
                  accentColor());
}
ImagePtr MacTheme::clearButtonImage() const {
    const StyleKitImage clear = usesDarkArtwork() ? StyleKitImage::clearButton_dark : StyleKitImage::clearButton;
    // The tint is black in light and dark alike, so the choice of drawing carries the whole
    // difference.
    return tinted(clear.cachedImage(QSizeF(16, 16), false, ResizingBehavior::aspectFit), SystemColor::black);
}
ImagePtr MacTheme::communityButtonImage() const {
    return image(StyleKitImage::community, false, secondaryLabelColor(), QSizeF(17, 17));
}
ImagePtr MacTheme::communityButtonActiveImage() const {
    // The dark drawing is used in either look. It is named directly because `themedImage` would
    // add a second "_dark" to its name in a dark theme.
    return tinted(StyleKitImage(StyleKitImage::community_dark).cachedImage(QSizeF(17, 17), false, ResizingBehavior::aspectFit),
                  selectedIconColor());
}

} // namespace ondrix
