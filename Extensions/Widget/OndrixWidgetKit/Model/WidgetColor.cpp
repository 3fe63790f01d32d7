/*
 * Hashes the same four components that equality compares, so equal colours hash alike.
 */
#include "OndrixWidgetKit/Model/WidgetColor.h"

#include <QHashFunctions>

namespace ondrix {

size_t qHash(const WidgetColor &color, size_t seed) {
    return qHashMulti(seed, color.red(), color.green(), color.blue(), color.alpha());
}

} // namespace ondrix
