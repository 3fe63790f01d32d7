/*
 * Turns a font request into a QFont by listing family names in order of preference, so that Qt
 * picks the first one it finds installed, and by mapping size and weight onto Qt's own scales.
 */
#include "OndrixWidgetKit/Display/Runtime/FontResolution.h"

#include <QFontDatabase>
#include <QStringList>
#include <cmath>

namespace ondrix::widgetui {

namespace {

QFont::Weight qtWeight(FontWeight weight) {
    switch (weight) {
    case FontWeight::light: return QFont::Light;
    case FontWeight::regular: return QFont::Normal;
    case FontWeight::semibold: return QFont::DemiBold;
    }
    return QFont::Normal;
}

QStringList familiesFor(const std::optional<QString> &family) {
    const QString system = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    if (!family)
        return {system};
    if (*family == QLatin1String("Avenir Next"))
        return {*family, QStringLiteral("Lato"), system};
    return {*family, system};
}

} // namespace

QFont resolvedFont(const FontSpec &spec) {
    QFont font;
    font.setFamilies(familiesFor(spec.family));
    // Rounds to whole pixels, as setPixelSize takes an int, so 12.5 becomes 13; Qt rejects a pixel
    // size of zero or less, hence the floor of 1.
    font.setPixelSize(std::max(1, int(std::lround(spec.size))));
    font.setWeight(qtWeight(spec.weight));
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

} // namespace ondrix::widgetui
