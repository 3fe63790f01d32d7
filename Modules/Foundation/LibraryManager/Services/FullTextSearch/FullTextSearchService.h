#pragma once
#include "LibraryManager/UIService.h"

namespace ondrix {

/// The full-text search index over the notes of every project (kind
/// `fullTextSearchService`). Only project stores reach it. It keeps its
/// index in the library folder "Full Text Search".
class FullTextSearchService : public UIService {
public:
    static constexpr LibraryServiceType serviceType = LibraryServiceType::fullTextSearchService;

    ~FullTextSearchService() override;

    [[nodiscard]] LibraryServiceType libraryServiceType() const override { return serviceType; }
    [[nodiscard]] QSet<StoreType> storeTypesToProcess() const override { return {StoreType::document}; }

protected:
    FullTextSearchService() = default;
};

} // namespace ondrix
