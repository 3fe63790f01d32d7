#pragma once
#include "OndrixWidgetKitExport.h"
#include <QString>
#include "Platform/Core/Error.h"

namespace ondrix {

/// A list source whose label is not one of "upcoming", "note", "project".
class ONDRIX_WIDGET_KIT_EXPORT WidgetListSourceError : public platform::Error {
public:
    enum class Case { unknownCodingLabel };

    explicit WidgetListSourceError(QString label);

    [[nodiscard]] Case errorCase() const { return Case::unknownCodingLabel; }
    [[nodiscard]] const QString &label() const { return m_label; }
    [[nodiscard]] QString description() const override;

private:
    QString m_label;
};

} // namespace ondrix
