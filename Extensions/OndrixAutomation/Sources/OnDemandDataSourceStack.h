#pragma once
#include <functional>
#include <memory>
#include "LibraryManager/Services/UIDatabase/DataSourceStack.h"

namespace ondrix {

/// The window's stack made the first time a link shows or selects something.
/// A link that only writes asks the stack for its library and nothing else:
/// it never pays for the sidebar, the note list and their rebuilds after its
/// own save, which nobody in a program without a window would see.
class OnDemandDataSourceStack final : public DataSourceStack {
public:
    OnDemandDataSourceStack(std::shared_ptr<LibraryManager> libraryManager,
                            std::function<std::shared_ptr<DataSourceStack>()> makeStack);
    ~OnDemandDataSourceStack() override;

    /// Whether the stack has been made.
    [[nodiscard]] bool isMade() const { return m_stack != nullptr; }

    [[nodiscard]] std::shared_ptr<LibraryManager> libraryManager() const override;
    [[nodiscard]] QList<std::shared_ptr<SidebarItem>> selectedSidebarItems() const override;
    [[nodiscard]] QStringList selectedSidebarItemIdentifiers() const override;
    [[nodiscard]] std::optional<CompoundFilter> searchFilter() const override;
    [[nodiscard]] std::optional<CompoundFilter> contentFilter() const override;
    [[nodiscard]] std::optional<SectionListViewState> sectionListViewState() const override;
    bool select(const QStringList &sidebarItemIdentifiers, bool forceDataRefresh, const Context &with) override;
    void applyFilters(const std::optional<CompoundFilter> &search, const std::optional<CompoundFilter> &content,
                      const Context &with) override;
    void scrollSectionList(const std::optional<SectionListScrollLocation> &to, const Context &with) override;
    void select(const QStringList &sectionIdentifiers, const orvex::Update<SectionTextSelectionState> &textSelectionUpdate,
                const Context &with) override;
    void applySearchFilter(const std::optional<CompoundFilter> &filter, const Context &with) override;
    void focus(const std::optional<QString> &sectionIdentifier, const Context &with) override;
    [[nodiscard]] QSet<Section> filteredSections() override;
    void restore(const ViewStateSnapshot &snapshot, bool usingTextSelectionAtBeginningOfEdit,
                 const SaveContext &with) override;

private:
    DataSourceStack &stack() const;

    std::shared_ptr<LibraryManager> m_libraryManager;
    std::function<std::shared_ptr<DataSourceStack>()> m_makeStack;
    mutable std::shared_ptr<DataSourceStack> m_stack;
};

} // namespace ondrix
