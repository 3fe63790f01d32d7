/*
 * Falls back to the English text when the lookup hands back the key itself.
 */
#include "OndrixMacEditor/EditorTexts.h"

#include "OrvexFoundation/Text/Localization.h"

namespace ondrix {

QString localizedText(const QString &key, const QString &english) {
    const QString found = orvex::localized(key);
    return found == key ? english : found;
}

} // namespace ondrix
