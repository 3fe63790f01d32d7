#include "DataSources/InternalLinkSearchFilter.h"

#include "Models/InternalLink.h"
#include "TextTransformation/Tokens/FilterTextParsing.h"

namespace ondrix {

std::optional<CompoundFilter> searchFilter(const InternalLink &link) {
    if (link.linkCase() != InternalLink::Case::search || link.target().isEmpty())
        return std::nullopt;
    // The query is outside text: it only ever becomes a filter through the
    // same parser as typed search text.
    return CompoundFilter(FilterOperator::and_, {parsedAsFilter(link.target())});
}

} // namespace ondrix
