#pragma once
#include "OndrixLibraryExport.h"
#include <memory>
#include "LibraryManager/StagingBlobRepository/BlobRepository.h"
#include "Models/Section.h"

namespace ondrix {

/// A note with the repository its attachment files are read from.
struct ONDRIX_LIBRARY_EXPORT RepositedSection {
    Section section;
    std::shared_ptr<BlobRepository> blobRepository;
};

} // namespace ondrix
