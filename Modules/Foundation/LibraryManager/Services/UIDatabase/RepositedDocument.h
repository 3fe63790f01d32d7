#pragma once
#include <memory>
#include "LibraryManager/StagingBlobRepository/BlobRepository.h"
#include "Models/Document.h"

namespace ondrix {

/// A project with the repository its attachment files are read from.
struct RepositedDocument {
    Document document;
    std::shared_ptr<BlobRepository> blobRepository;
};

} // namespace ondrix
