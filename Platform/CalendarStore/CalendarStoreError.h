#pragma once
#include "OndrixCalendarStoreExport.h"
#include "Platform/Core/Error.h"

namespace platform {

/// Why the calendar store refused a read or a write.
class ONDRIX_CALENDAR_STORE_EXPORT CalendarStoreError : public Error {
public:
    enum class Case {
        notAuthorized,
        calendarNotFound,
        calendarReadOnly,
        itemNotFound,
        invalidItem,
        unsupportedSpan,
        writeFailed,
        unreadableFile,
    };
    CalendarStoreError(Case errorCase, QString detail);

    [[nodiscard]] Case errorCase() const { return m_case; }
    [[nodiscard]] QString detail() const { return m_detail; }
    [[nodiscard]] QString description() const override;

private:
    Case m_case;
    QString m_detail;
};

} // namespace platform
