#include "Platform/CalendarStore/CalendarStoreError.h"

namespace platform {

namespace {

QString calendarStoreErrorText(CalendarStoreError::Case errorCase) {
    switch (errorCase) {
    case CalendarStoreError::Case::notAuthorized: return QStringLiteral("Access to the calendars was not granted");
    case CalendarStoreError::Case::calendarNotFound: return QStringLiteral("No such calendar");
    case CalendarStoreError::Case::calendarReadOnly: return QStringLiteral("The calendar cannot be changed");
    case CalendarStoreError::Case::itemNotFound: return QStringLiteral("No such calendar item");
    case CalendarStoreError::Case::invalidItem: return QStringLiteral("The calendar item is not valid");
    case CalendarStoreError::Case::unsupportedSpan: return QStringLiteral("Only this occurrence can be changed");
    case CalendarStoreError::Case::writeFailed: return QStringLiteral("The calendar item could not be written");
    case CalendarStoreError::Case::unreadableFile: return QStringLiteral("The calendar file could not be read");
    }
    return {};
}

} // namespace

CalendarStoreError::CalendarStoreError(Case errorCase, QString detail)
    : Error(QStringLiteral("CalendarStoreError"), static_cast<int>(errorCase)), m_case(errorCase),
      m_detail(std::move(detail)) {}

QString CalendarStoreError::description() const {
    const QString text = calendarStoreErrorText(m_case);
    return m_detail.isEmpty() ? text : text + QStringLiteral(": ") + m_detail;
}

} // namespace platform
