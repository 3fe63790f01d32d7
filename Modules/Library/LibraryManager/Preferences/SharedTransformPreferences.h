#pragma once
#include "OndrixLibraryExport.h"
#include "TextTransformation/Transformers/TransformPreferences.h"

namespace ondrix {

/// The shared preferences as text transformations read and remember them.
/// It is the standard provider of transformations from the moment the
/// library is loaded.
class ONDRIX_LIBRARY_EXPORT SharedTransformPreferences final : public TransformPreferences {
public:
    [[nodiscard]] QVariant value(const QString &key) const override;
    [[nodiscard]] std::optional<bool> boolValue(const QString &key) const override;
    void setValue(const QVariant &value, const QString &key) override;
};

} // namespace ondrix
