#pragma once
#include "OndrixListsExport.h"
#include <QList>
#include <memory>
#include "Automation/Automation.h"

namespace ondrix {

class AutomationEventCalendar;
class DataSourceStack;

/// Carries out automations in one window: opens overviews, searches,
/// projects and notes by changing the window's selection, and creates and
/// changes records through the library's UI database. Synchronous, on the
/// thread that owns the stack; nothing is remembered between automations.
/// Make it with `std::make_shared`: the selections it makes itself carry it
/// as their context's source.
class ONDRIX_LISTS_EXPORT Automator : public std::enable_shared_from_this<Automator> {
public:
    explicit Automator(std::shared_ptr<DataSourceStack> dataSourceStack);

    [[nodiscard]] const std::shared_ptr<DataSourceStack> &dataSourceStack() const { return m_dataSourceStack; }

    /// The results to report through the success callback, in order. Throws
    /// `AutomatorError`, `DataSourceStackError` or the error of a failed
    /// write; what was done before the failure stays done.
    QList<Automation::Result> automate(const Automation &with);

    /// The calendar that event changes link notes through; by default the
    /// library's (none without a calendar manager).
    void setEventCalendar(std::shared_ptr<AutomationEventCalendar> calendar) { m_eventCalendar = std::move(calendar); }

private:
    [[nodiscard]] std::shared_ptr<AutomationEventCalendar> eventCalendar() const;

    std::shared_ptr<DataSourceStack> m_dataSourceStack;
    std::shared_ptr<AutomationEventCalendar> m_eventCalendar;
};

} // namespace ondrix
