#pragma once
#include "OndrixLibraryExport.h"
#include <QList>
#include <algorithm>
#include <memory>
#include "LibraryManager/Services/UIDatabase/RepositedSection.h"
#include "LibraryManager/StagingBlobRepository/BlobRepository.h"
#include "Models/Document.h"

namespace ondrix {

/// A project with the repository its attachment files are read from.
struct ONDRIX_LIBRARY_EXPORT RepositedDocument {
    Document document;
    std::shared_ptr<BlobRepository> blobRepository;

    /// The project's notes, each with the project's repository, in the order
    /// the project shows them: as stored, or last stored first when it sorts
    /// newest first.
    [[nodiscard]] QList<RepositedSection> repositedSections() const {
        QList<RepositedSection> sections;
        sections.reserve(document.sections().size());
        for (const Section &section : document.sections())
            sections.append(RepositedSection{section, blobRepository});
        if (document.displaySortOrder() == DisplaySortOrder::newestFirst)
            std::reverse(sections.begin(), sections.end());
        return sections;
    }
};

} // namespace ondrix
