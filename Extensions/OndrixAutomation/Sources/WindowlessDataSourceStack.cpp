#include "Sources/WindowlessDataSourceStack.h"
#include "Filter/CompoundFilter.h"
#include "LibraryManager/Services/UIDatabase/SectionListViewState.h"
#include "Models/Section.h"

namespace ondrix {

std::optional<CompoundFilter> WindowlessDataSourceStack::searchFilter() const { return std::nullopt; }
std::optional<CompoundFilter> WindowlessDataSourceStack::contentFilter() const { return std::nullopt; }
std::optional<SectionListViewState> WindowlessDataSourceStack::sectionListViewState() const { return std::nullopt; }
void WindowlessDataSourceStack::select(const QStringList &, const orvex::Update<SectionTextSelectionState> &, const Context &) {}
QSet<Section> WindowlessDataSourceStack::filteredSections() { return {}; }

} // namespace ondrix
