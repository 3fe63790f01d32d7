/*
 * Lets the core stack logic run in tests with plain fields in place of real document content. The
 * setters only store what the core hands them, and the getters give it back, so signals in the
 * journal come from the core's own decisions. Tests may write the public fields directly to
 * prepare a state without a signal, and clear the journal between steps.
 */
#pragma once
#include <QStringList>
#include <memory>
#include "DataSources/Sidebar/SidebarDataSource.h"
#include "DataSources/Sidebar/SidebarItem.h"
#include "DataSources/Stack/DataSourceStackCore.h"
#include "Filter/CompoundFilter.h"
#include "LibraryManager/LibraryManager.h"
#include "LibraryManager/Services/UIDatabase/DataSourceSnapshot.h"
#include "Models/Section.h"

namespace stacktests {

/// A stack over a real sidebar whose document content is two stored
/// filters; it records the sidebar selections, filter hand-overs, view-state
/// updates and every signal of its own, in order.
class RecordingDataSourceStack final : public ondrix::DataSourceStackCore {
public:
    // The parameter hides the member of the same name and has been moved from by the time the
    // sidebar is built, so the sidebar must take this->library.
    RecordingDataSourceStack(std::shared_ptr<ondrix::LibraryManager> library, std::optional<QString> cacheIdentifier)
        : DataSourceStackCore(std::move(cacheIdentifier)), library(std::move(library)),
          sidebar(std::make_shared<ondrix::SidebarDataSource>(this->library)) {
        // Subscribing in the constructor means the journal covers the stack from its first use.
        // The name is kept as a bare pointer, which is fine for string literals as they last for
        // the whole program.
        const auto record = [this](ondrix::ContextSignal &signal, const char *name) {
            signal.subscribe(this, [this, name](const std::reference_wrapper<const ondrix::Context> &) {
                journal.append(QString::fromLatin1(name));
            });
        };
        record(documentContentFilterWillChange, "filterWillChange");
        record(documentContentFilterChange, "filterChange");
        record(sectionListScrollLocationChange, "scroll");
        record(sectionListSelectionChange, "selection");
        record(sectionTextSelectionChange, "textSelection");
        record(sectionInFocusChange, "focus");
    }

    using DataSourceStackCore::select;
    std::shared_ptr<ondrix::LibraryManager> libraryManager() const override { return library; }
    QList<std::shared_ptr<ondrix::SidebarItem>> selectedSidebarItems() const override { return selected; }
    QStringList selectedSidebarItemIdentifiers() const override {
        QStringList result;
        for (const auto &item : selected)
            result.append(item->identifier());
        return result;
    }
    std::optional<ondrix::CompoundFilter> searchFilter() const override { return search; }
    std::optional<ondrix::CompoundFilter> contentFilter() const override { return content; }
    QSet<ondrix::Section> filteredSections() override { return {}; }
    // Built anew from the core's current state on each call, so it cannot lag behind a change.
    std::optional<ondrix::SectionListViewState> sectionListViewState() const override {
        ondrix::SectionListViewState state;
        state.setScrollLocation(sectionListScrollLocation());
        QList<ondrix::SelectedSectionViewState> selectedStates;
        for (const QString &identifier : selectedSectionIdentifiers())
            selectedStates.append(ondrix::SelectedSectionViewState(identifier, false));
        state.setSelectedSectionViewStates(selectedStates);
        state.setSectionTextSelectionState(sectionTextSelectionState());
        state.setSectionTextSelectionStateWhenBeginningEdit(sectionTextSelectionStateBeginningEdit());
        return state;
    }

    // Must stay declared before sidebar: members are initialised in declaration order, and the
    // sidebar is built from this one.
    std::shared_ptr<ondrix::LibraryManager> library;
    std::shared_ptr<ondrix::SidebarDataSource> sidebar;
    QList<std::shared_ptr<ondrix::SidebarItem>> selected;
    std::optional<ondrix::CompoundFilter> search;
    std::optional<ondrix::CompoundFilter> content;
    QStringList journal;
    // Kept apart from the journal so that exact comparisons of signals are not disturbed by
    // updates.
    int viewStateUpdates = 0;

protected:
    ondrix::SidebarDataSource &sidebarDataSource() override { return *sidebar; }
    // Accepts any list, ignores the flag and the context, and reports success. Declaring it hides
    // the base's other select() overloads, which is why the using-declaration above brings them
    // back.
    bool select(const QList<std::shared_ptr<ondrix::SidebarItem>> &items, bool, const ondrix::Context &) override {
        selected = items;
        // An entry of the override's own, not a signal, so it shows when the core changes the
        // sidebar selection in relation to its signals.
        journal.append(QStringLiteral("sidebarSelection"));
        return true;
    }
    void setSearchFilter(const std::optional<ondrix::CompoundFilter> &filter, const ondrix::Context &) override {
        search = filter;
    }
    void setContentFilter(const std::optional<ondrix::CompoundFilter> &filter, const ondrix::Context &) override {
        content = filter;
    }
    // A search filter replaces the content filter as a whole; the two are not combined.
    std::optional<ondrix::CompoundFilter> documentContentFilter() const override { return search ? search : content; }
    void updateSectionListViewStates() override { ++viewStateUpdates; }
};

} // namespace stacktests
