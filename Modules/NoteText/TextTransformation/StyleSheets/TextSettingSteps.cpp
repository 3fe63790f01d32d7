/*
 * Keeps the two ordered lists that the smaller and larger commands step through and finds the
 * neighbour of a setting in them. Each list is a function-local static handed out by reference:
 * the getters copy it, the setters overwrite it, and the step functions read what was last
 * installed.
 */
#include <algorithm>
#include "TextTransformation/StyleSheets/TextSize.h"
#include "TextTransformation/StyleSheets/TextSpacing.h"

namespace ondrix {

namespace {

QList<TextSize> &sizes() {
    // `print` is left out, so stepping from it gives nothing with this default list.
    static QList<TextSize> list{TextSize::extraSmall, TextSize::small,      TextSize::standard, TextSize::large,
                                TextSize::larger,     TextSize::extraLarge, TextSize::largest};
    return list;
}

QList<TextSpacing> &spacings() {
    static QList<TextSpacing> list{TextSpacing::minimum, TextSpacing::compacter, TextSpacing::compact,
                                   TextSpacing::smaller, TextSpacing::standard,  TextSpacing::wide,
                                   TextSpacing::wider,   TextSpacing::extraWide};
    return list;
}

// Steps by position and not by raw value: `wider` (6) at index 6 leads to `extraWide` (8) at index
// 7.
template <typename T>
std::optional<T> neighbour(const QList<T> &list, T value, qsizetype step) {
    const qsizetype position = list.indexOf(value);
    // An absent value has position -1, which a step of +1 would turn into the first entry.
    if (position < 0)
        return std::nullopt;
    const qsizetype next = position + step;
    if (next < 0 || next >= list.size())
        return std::nullopt;
    return list.at(next);
}

} // namespace

QList<TextSize> availableSizes() {
    return sizes();
}

void setAvailableSizes(const QList<TextSize> &list) {
    sizes() = list;
}

std::optional<TextSize> smallerSize(TextSize size) {
    return neighbour(sizes(), size, -1);
}

std::optional<TextSize> largerSize(TextSize size) {
    return neighbour(sizes(), size, +1);
}

QList<TextSpacing> availableSpacings() {
    return spacings();
}

void setAvailableSpacings(const QList<TextSpacing> &list) {
    spacings() = list;
}

std::optional<TextSpacing> smallerSpacing(TextSpacing spacing) {
    return neighbour(spacings(), spacing, -1);
}

std::optional<TextSpacing> largerSpacing(TextSpacing spacing) {
    return neighbour(spacings(), spacing, +1);
}

} // namespace ondrix
