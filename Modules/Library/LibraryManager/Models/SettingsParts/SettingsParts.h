#pragma once
#include "OndrixLibraryExport.h"
#include <QString>
#include <optional>
#include <type_traits>
#include "LibraryManager/Models/PartOptionSet.h"

namespace ondrix {

/// Names kinds of settings parts: categories, category relationships, smart
/// overviews, devices, templates and aliases.
class ONDRIX_LIBRARY_EXPORT SettingsParts : public PartOptionSet<SettingsParts> {
public:
    using PartOptionSet::PartOptionSet;

    static const SettingsParts category;
    static const SettingsParts categoryRelationship;
    static const SettingsParts smartOverview;
    static const SettingsParts device;
    static const SettingsParts template_;
    static const SettingsParts alias;
    static const SettingsParts all;
    static const SettingsParts none;

    /// The single kind a word names once lower-cased: "category",
    /// "categoryrelationship", "smartoverview", "device", "template" or
    /// "zalias" (the alias kind's word is its stored entity name, not
    /// "alias"); none for any other text. Nothing is trimmed.
    [[nodiscard]] static std::optional<SettingsParts> fromStringValue(const QString &stringValue);
};

inline constexpr SettingsParts SettingsParts::category = SettingsParts(qint64(1));
inline constexpr SettingsParts SettingsParts::categoryRelationship = SettingsParts(qint64(2));
inline constexpr SettingsParts SettingsParts::smartOverview = SettingsParts(qint64(4));
inline constexpr SettingsParts SettingsParts::device = SettingsParts(qint64(8));
inline constexpr SettingsParts SettingsParts::template_ = SettingsParts(qint64(16));
inline constexpr SettingsParts SettingsParts::alias = SettingsParts(qint64(32));
inline constexpr SettingsParts SettingsParts::all = SettingsParts(qint64(63));
inline constexpr SettingsParts SettingsParts::none = SettingsParts(qint64(0));

[[nodiscard]] inline qint64 rawValue(SettingsParts parts) {
    return parts.rawValue();
}

[[nodiscard]] inline std::optional<SettingsParts> fromRawValue(std::type_identity<SettingsParts>, qint64 rawValue) {
    return SettingsParts(rawValue);
}

} // namespace ondrix
