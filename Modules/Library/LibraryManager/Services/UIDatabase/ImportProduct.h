#pragma once
#include "OndrixLibraryExport.h"
#include <QList>
#include <QString>
#include <QVariantMap>
#include <memory>
#include <optional>
#include <variant>
#include "LibraryManager/Services/UIDatabase/ImportSource.h"
#include "Models/Document.h"
#include "Models/Section.h"

namespace ondrix {

class StagingBlobRepository;

/// What an importer made of one imported item: a note for a project that
/// exists already, or a whole project with its notes, together with the
/// attachment files it gathered before the content had a store.
class ONDRIX_LIBRARY_EXPORT ImportProduct {
public:
    /// A note and the identifier of the project it goes into.
    struct SectionContent {
        Section section;
        QString documentIdentifier;
    };
    /// A project with its notes, and the category it should be placed in.
    struct DocumentContent {
        Document document;
        std::optional<QString> categoryIdentifier;
    };
    using Content = std::variant<SectionContent, DocumentContent>;

    Content content;
    /// The staged attachment files; none when the item had no attachments.
    std::shared_ptr<StagingBlobRepository> stagingBlobRepository;
    /// The sources the content came from.
    QList<ImportSource> sources = {};
    /// Importer-specific extra values, or none.
    std::optional<QVariantMap> info = std::nullopt;
};

} // namespace ondrix
