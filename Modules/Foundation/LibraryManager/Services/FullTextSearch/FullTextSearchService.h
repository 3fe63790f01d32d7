#pragma once
#include <memory>
#include "LibraryManager/UIService.h"

namespace ondrix {

class SearchIndex;

/// The full-text search index over the notes of every project (kind
/// `fullTextSearchService`). Only project stores reach it. It keeps its
/// index in the library folder "Full Text Search".
class FullTextSearchService : public UIService {
public:
    static constexpr LibraryServiceType serviceType = LibraryServiceType::fullTextSearchService;

    ~FullTextSearchService() override;

    [[nodiscard]] LibraryServiceType libraryServiceType() const override { return serviceType; }
    [[nodiscard]] QSet<StoreType> storeTypesToProcess() const override { return {StoreType::document}; }

    /// The open index, or none while the service holds no index (before
    /// set-up, between `waitUntilFinished()` and `unsuspend()`, after
    /// tear-down). Queries go to it directly.
    [[nodiscard]] virtual std::shared_ptr<SearchIndex> searchIndex() const { return nullptr; }

protected:
    FullTextSearchService() = default;
};

} // namespace ondrix
