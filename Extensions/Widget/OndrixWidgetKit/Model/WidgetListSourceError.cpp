/*
 * Keeps the unknown label beside a fixed error domain and code 0, and quotes it in the
 * description.
 */
#include "OndrixWidgetKit/Model/WidgetListSourceError.h"

namespace ondrix {

WidgetListSourceError::WidgetListSourceError(QString label)
    : platform::Error(QStringLiteral("WidgetListSource.Error"), 0), m_label(std::move(label)) {}

QString WidgetListSourceError::description() const {
    return QStringLiteral("The widget list source label \"%1\" is unknown.").arg(m_label);
}

} // namespace ondrix
