#pragma once
#include "StyleKitExport.h"
// The generated catalogue's tables, shared by StyleKit.cpp and
// StyleKitImage.cpp; not part of the public interface.
#include <vector>

#include "StyleKit/StyleKit.h"

namespace ondrix {

struct STYLE_KIT_EXPORT StyleKitMethodEntry {
    const char *name;
    const char *messageName;
    const char *imageMessageName;
    const char *kinds;
    const char *labels;
    double width;
    double height;
    bool drawn;
    const char *family;
    int imageIndex;
    void (*invoke)(const MessageArguments &);
    ImagePtr (*makeImage)(const MessageArguments &);
    double originX = 0;  // where the image moves the origin before drawing
    double originY = 0;
};

struct STYLE_KIT_EXPORT StyleKitImageTable {
    std::vector<const char *> names;
    std::vector<double> widths;
    std::vector<double> heights;
    std::vector<void (*)()> drawers;
};

STYLE_KIT_EXPORT const std::vector<StyleKitMethodEntry> &styleKitMethodEntries();
STYLE_KIT_EXPORT const StyleKitImageTable &styleKitImageTable();

// Argument readers for the message entries; the registry checks the kinds
// before it calls, so these only convert.
inline double argumentFloat(const MessageArguments &a, size_t i) {
    if (const auto *b = std::get_if<bool>(&a[i]))
        return *b ? 1.0 : 0.0;
    return std::get<double>(a[i]);
}
inline const Color &argumentColor(const MessageArguments &a, size_t i) { return std::get<Color>(a[i]); }
inline const QString &argumentString(const MessageArguments &a, size_t i) { return std::get<QString>(a[i]); }
inline bool argumentBool(const MessageArguments &a, size_t i) {
    if (const auto *d = std::get_if<double>(&a[i]))
        return *d != 0.0;
    return std::get<bool>(a[i]);
}

} // namespace ondrix
