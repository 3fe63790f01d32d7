#pragma once
#include "OndrixLibraryExport.h"
#include "LibraryManager/StagingBlobRepository/WritableBlobRepository.h"
#include "TextTransformation/StyleSheets/ReadableBlobRepository.h"

namespace ondrix {

/// A store's blobs, read and added: what exporters read attachment files
/// from and importers add them to.
class ONDRIX_LIBRARY_EXPORT BlobRepository : public ReadableBlobRepository, public WritableBlobRepository {};

} // namespace ondrix
