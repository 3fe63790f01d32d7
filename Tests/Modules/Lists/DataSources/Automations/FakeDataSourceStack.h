/*
 * Stands in for the window and the calendar when automations are tested, and records what is done
 * to them. The stack turns calls into short strings through record(), and keeps just enough state
 * (sidebar selection, filters, focus) to answer later questions and to pass over repeated calls.
 * The calendar answers from a list the test fills and logs searches and link writes. The fields
 * are public, so a test can set up state without leaving a step and read the logs directly.
 */
#pragma once
#include <QSet>
#include <QStringList>
#include <memory>
#include "Core/Context.h"
#include "DataSources/Automations/AutomationEventCalendar.h"
#include "Filter/CompoundFilter.h"
#include "LibraryManager/LibraryManager.h"
#include "LibraryManager/Services/UIDatabase/DataSourceStack.h"
#include "LibraryManager/Services/UIDatabase/SectionListViewState.h"
#include "Models/CalendarManagerEvent.h"
#include "Models/Section.h"
#include "OrvexFoundation/Core/Error.h"
#include "Platform/Dates/Date.h"

namespace automationtests {

/// A window over a real library that records, in order, every step the
/// automation takes on it ("sidebar:<ids>", "search", "filters", "notes:<ids>",
/// "focus:<id>") and the source of each step's context.
class FakeDataSourceStack final : public ondrix::DataSourceStack {
public:
    explicit FakeDataSourceStack(std::shared_ptr<ondrix::LibraryManager> library) : library(std::move(library)) {}

    std::shared_ptr<ondrix::LibraryManager> libraryManager() const override { return library; }
    // Stays empty whatever was selected; the current selection can be read only as identifiers.
    QList<std::shared_ptr<ondrix::SidebarItem>> selectedSidebarItems() const override { return {}; }
    QStringList selectedSidebarItemIdentifiers() const override { return sidebarSelection; }
    std::optional<ondrix::CompoundFilter> searchFilter() const override { return search; }
    std::optional<ondrix::CompoundFilter> contentFilter() const override { return content; }
    std::optional<ondrix::SectionListViewState> sectionListViewState() const override { return std::nullopt; }

    // Joins the identifiers with commas and adds "!" for a forced refresh, so O and P with a
    // refresh give "sidebar:O,P!". It reports success every time, even if the same items were
    // already selected.
    bool select(const QStringList &identifiers, bool forceDataRefresh, const ondrix::Context &with) override {
        record(QStringLiteral("sidebar:") + identifiers.join(u',') + (forceDataRefresh ? QStringLiteral("!") : QString()), with);
        sidebarSelection = identifiers;
        return true;
    }
    // Records a step even when the filters stay the same, unlike applySearchFilter. Clearing
    // hiddenSections makes the notes it held visible again, as if the filters had hidden them.
    void applyFilters(const std::optional<ondrix::CompoundFilter> &newSearch,
                      const std::optional<ondrix::CompoundFilter> &newContent, const ondrix::Context &with) override {
        record(QStringLiteral("filters"), with);
        search = newSearch;
        content = newContent;
        hiddenSections.clear();
    }
    // Records that the list was scrolled, but not where to.
    void scrollSectionList(const std::optional<ondrix::SectionListScrollLocation> &, const ondrix::Context &with) override {
        record(QStringLiteral("scroll"), with);
    }
    // Logs the selection without storing it. " cleared" is added only when the update resets the
    // text selection, as in "notes:P2 cleared"; other kinds of update leave no trace in the step.
    void select(const QStringList &sectionIdentifiers,
                const orvex::Update<ondrix::SectionTextSelectionState> &textSelectionUpdate,
                const ondrix::Context &with) override {
        record(QStringLiteral("notes:") + sectionIdentifiers.join(u',') +
                   (textSelectionUpdate.kind() == orvex::Update<ondrix::SectionTextSelectionState>::Kind::clear
                        ? QStringLiteral(" cleared")
                        : QString()),
               with);
    }
    void applySearchFilter(const std::optional<ondrix::CompoundFilter> &filter, const ondrix::Context &with) override {
        // Equal filters change nothing, as the real stack's do.
        const auto dictionary = [](const std::optional<ondrix::CompoundFilter> &f) {
            // Having no filter is a value of its own here: two absent filters are equal, but an
            // absent one differs from a filter with an empty dictionary.
            return f ? std::optional<QVariantMap>(f->propertyDictionary()) : std::nullopt;
        };
        if (dictionary(filter) == dictionary(search))
            return;
        record(QStringLiteral("search"), with);
        search = filter;
    }
    // Focusing the note that already has the focus records nothing. Since focused starts out
    // unset, taking the focus away at the start leaves no step either; later it gives
    // "focus:none".
    void focus(const std::optional<QString> &sectionIdentifier, const ondrix::Context &with) override {
        if (sectionIdentifier == focused)
            return;
        focused = sectionIdentifier;
        record(QStringLiteral("focus:") + sectionIdentifier.value_or(QStringLiteral("none")), with);
    }
    /// Every note of the library but those in `hiddenSections`.
    QSet<ondrix::Section> filteredSections() override {
        QSet<ondrix::Section> result;
        // visibleSections is filled by the test and starts empty, so a note that was not put there
        // counts as filtered out, even without an entry in hiddenSections.
        for (const ondrix::Section &section : visibleSections) {
            if (!hiddenSections.contains(section.identifier()))
                result.insert(section);
        }
        return result;
    }

    std::shared_ptr<ondrix::LibraryManager> library;
    // Runs parallel to sources: the entry at an index here has its source at the same index there.
    // Clear both together to keep them matched.
    QStringList steps;
    // Holds shared pointers. When the stack itself is a source it keeps itself alive, so the list
    // must be cleared before the stack can be destroyed.
    QList<std::shared_ptr<const void>> sources;
    QStringList sidebarSelection;
    std::optional<ondrix::CompoundFilter> search;
    std::optional<ondrix::CompoundFilter> content;
    std::optional<QString> focused;
    QList<ondrix::Section> visibleSections;
    QSet<QString> hiddenSections;

private:
    // The one place that appends to steps and sources, which keeps the two lists equally long.
    void record(const QString &step, const ondrix::Context &with) {
        steps.append(step);
        sources.append(with.source());
    }
};

/// A calendar of events in memory that records the link writes
/// ("insert:<note>:<event>", "remove:<note>:<event>") and can fail them.
class FakeEventCalendar final : public ondrix::AutomationEventCalendar {
public:
    // Returns the stored events that touch the span. For a span from 8:00 to 12:00, an event
    // ending at 8:00 is included and one starting at 12:00 is not. An event without an end counts
    // as ending when it starts.
    QList<ondrix::CalendarManagerEvent> events(platform::Date between, platform::Date and_) override {
        searches.append({between, and_});
        QList<ondrix::CalendarManagerEvent> result;
        for (const auto &event : stored) {
            if (event.startDate() < and_ && event.endDate().value_or(event.startDate()) >= between)
                result.append(event);
        }
        return result;
    }
    void insertLinkInCalendar(const ondrix::Section &to, const ondrix::CalendarManagerEvent &forEvent) override {
        // Logged before the possible failure, so a write that throws still appears in writes.
        writes.append(QStringLiteral("insert:") + to.identifier() + u':' + forEvent.identifier());
        if (failWrites)
            throw orvex::Error(QStringLiteral("FakeEventCalendar"), 1, QStringLiteral("no access"));
    }
    void removeLinkInCalendar(const ondrix::Section &to, const ondrix::CalendarManagerEvent &forEvent) override {
        writes.append(QStringLiteral("remove:") + to.identifier() + u':' + forEvent.identifier());
        if (failWrites)
            throw orvex::Error(QStringLiteral("FakeEventCalendar"), 1, QStringLiteral("no access"));
    }

    // Builds an event that ends the given number of hours after its start: 0.5 gives 1800 seconds,
    // and without a value it lasts one hour.
    static ondrix::CalendarManagerEvent event(const QString &identifier, const QString &title, platform::Date start,
                                              double hours = 1, std::optional<QString> timeZone = std::nullopt) {
        ondrix::CalendarManagerEvent result;
        result.setIdentifier(identifier);
        result.setTitle(title);
        result.setStartDate(start);
        result.setEndDate(platform::Date::withTimeInterval(hours * 3600, start));
        result.setTimeZoneIdentifier(timeZone);
        return result;
    }

    QList<ondrix::CalendarManagerEvent> stored;
    QList<std::pair<platform::Date, platform::Date>> searches;
    QStringList writes;
    // When set, both link writes throw after being logged; searching for events still works.
    bool failWrites = false;
};

} // namespace automationtests
