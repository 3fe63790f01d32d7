#pragma once
#include <memory>
#include "LibraryManager/Services/UIDatabase/DataSourceStack.h"

namespace ondrix {

/// The data-source stack of a program without a window: the library is
/// real, the selections and filters an automation makes have nothing to
/// show and change nothing.
class WindowlessDataSourceStack final : public DataSourceStack {
public:
    explicit WindowlessDataSourceStack(std::shared_ptr<LibraryManager> library) : m_library(std::move(library)) {}

    [[nodiscard]] std::shared_ptr<LibraryManager> libraryManager() const override { return m_library; }
    [[nodiscard]] QList<std::shared_ptr<SidebarItem>> selectedSidebarItems() const override { return {}; }
    [[nodiscard]] QStringList selectedSidebarItemIdentifiers() const override { return {}; }
    [[nodiscard]] std::optional<CompoundFilter> searchFilter() const override;
    [[nodiscard]] std::optional<CompoundFilter> contentFilter() const override;
    [[nodiscard]] std::optional<SectionListViewState> sectionListViewState() const override;
    bool select(const QStringList &, bool, const Context &) override { return false; }
    void applyFilters(const std::optional<CompoundFilter> &, const std::optional<CompoundFilter> &,
                      const Context &) override {}
    void scrollSectionList(const std::optional<SectionListScrollLocation> &, const Context &) override {}
    void select(const QStringList &, const orvex::Update<SectionTextSelectionState> &, const Context &) override;
    void applySearchFilter(const std::optional<CompoundFilter> &, const Context &) override {}
    void focus(const std::optional<QString> &, const Context &) override {}
    [[nodiscard]] QSet<Section> filteredSections() override;

private:
    std::shared_ptr<LibraryManager> m_library;
};

} // namespace ondrix
