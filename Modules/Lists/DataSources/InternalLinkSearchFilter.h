#pragma once
#include "OndrixListsExport.h"
#include <optional>
#include "Filter/CompoundFilter.h"

namespace ondrix {

class InternalLink;

/// The search filter a followed search link applies: an unnamed `and`
/// compound whose one member is what the search field makes of the link's
/// query. None for a link that is no search, or whose query is empty (the
/// window then searches everything without a filter).
[[nodiscard]] ONDRIX_LISTS_EXPORT std::optional<CompoundFilter> searchFilter(const InternalLink &link);

} // namespace ondrix
