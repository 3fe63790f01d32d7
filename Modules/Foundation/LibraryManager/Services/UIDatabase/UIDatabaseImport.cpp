#include "LibraryManager/Services/UIDatabase/UIDatabaseImport.h"
#include <typeinfo>
#include "LibraryManager/Services/UIDatabase/ImportProduct.h"
#include "LibraryManager/Models/SettingsParts/Category.h"
#include "LibraryManager/Models/SettingsParts/CategoryRelationship.h"
#include "LibraryManager/Services/UIDatabase/UIDatabase.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseBlobRepository.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseCRUD.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseCategories.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseDocumentQueries.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseDocumentWriting.h"
#include "LibraryManager/StagingBlobRepository/StagingBlobRepository.h"
#include "Models/Attachment.h"
#include "Models/Paragraph.h"
#include "Models/Person.h"
#include "Models/Tag.h"
#include "OrvexFoundation/Logging/Logger.h"

namespace ondrix {

namespace {

/// Hands files on to the store's repository and notes whether any was refused.
class UIDatabaseImportBlobTally final : public WritableBlobRepository {
public:
    explicit UIDatabaseImportBlobTally(WritableBlobRepository &target) : m_target(target) {}
    std::optional<QString> addBlob(const QUrl &from) override {
        std::optional<QString> added = m_target.addBlob(from);
        if (!added)
            m_allAdded = false;
        return added;
    }
    [[nodiscard]] bool allAdded() const { return m_allAdded; }

private:
    WritableBlobRepository &m_target;
    bool m_allAdded = true;
};

void importSave(UIDatabase &database) {
    SaveContext context;
    context.setSource(database.weak_from_this());
    database.save(context);
}

/// Moves the staged files into the store. The staging folder goes only when
/// every file arrived: otherwise the files not in the store would be lost.
void importStagedBlobs(UIDatabase &database, const ImportProduct &product, const QString &storeIdentifier) {
    const std::shared_ptr<StagingBlobRepository> staging = product.stagingBlobRepository;
    if (!staging)
        return;
    const std::shared_ptr<UIDatabaseBlobRepository> target = database.makeBlobRepository(storeIdentifier);
    UIDatabaseImportBlobTally tally(*target);
    if (staging->empty(tally) && tally.allAdded()) {
        staging->remove();
        return;
    }
    orvex::Log().error([&] {
        return QStringLiteral("Not every staged attachment reached store ") + storeIdentifier +
               QStringLiteral("; keeping the staging folder ") + staging->rootDirectoryURL().toLocalFile();
    });
}

void importSection(UIDatabase &database, const ImportProduct &product, const ImportProduct::SectionContent &content,
                   bool isOnlyProduct) {
    std::optional<Document> project = document(database, content.documentIdentifier, DocumentParts::all);
    if (!project) {
        orvex::Log().error([] {
            return QStringLiteral("Did not find a document for imported section to insert into. Discarding imported section.");
        });
        return;
    }
    importStagedBlobs(database, product, content.documentIdentifier);
    project->add(content.section);
    if (isOnlyProduct && project->title() == Document::defaultTitle())
        project->setTitle(content.section.title());
    insertDocument(database, *project, project->propertyDictionaryExcludingChildren(), project->sections());
    importSave(database);
}

void importDocument(UIDatabase &database, const ImportProduct &product, const ImportProduct::DocumentContent &content,
                    const std::optional<Category> &fallbackCategory) {
    const Document &project = content.document;
    // The first save makes the project's store, so its files have a place to go.
    insertDocument(database, project, project.propertyDictionaryExcludingChildren(), project.sections());
    importSave(database);
    importStagedBlobs(database, product, project.identifier());

    std::optional<Category> category;
    if (content.categoryIdentifier)
        category = object<Category>(database, *content.categoryIdentifier);
    if (!category)
        category = fallbackCategory;
    if (!category)
        return;
    removeCategory(database, project);
    database.performAndWaitThrowingError(
        [&] { upsertOrDelete(database, CategoryRelationship(*category, project, 0)); });
    importSave(database);
}

template <typename T>
bool deleteOrphanOfType(UIDatabase &database, const std::any &orphan) {
    const T *value = std::any_cast<T>(&orphan);
    if (!value)
        return false;
    try {
        database.performAndWaitThrowingError([&] { deleteValue(database, *value); });
    } catch (const std::exception &error) {
        orvex::Log().error([&] {
            return QStringLiteral("Error deleting orphan: ") + platform::valueDescription(value->propertyDictionary()) +
                   u' ' + QString::fromUtf8(error.what());
        });
    }
    return true;
}

} // namespace

void add(UIDatabase &database, const QList<ImportProduct> &products, const std::optional<Category> &fallbackCategory,
         const std::function<void(double)> &progress) {
    const qsizetype count = products.size();
    for (qsizetype index = 0; index < count; ++index) {
        const ImportProduct &product = products.at(index);
        if (const auto *section = std::get_if<ImportProduct::SectionContent>(&product.content))
            importSection(database, product, *section, count == 1);
        else
            importDocument(database, product, std::get<ImportProduct::DocumentContent>(product.content), fallbackCategory);
        if (progress)
            progress(double(index + 1) / double(count));
    }
}

void UIDatabase::deleteOrphans(const orvex::MergeOrphans &orphans) {
    for (const std::any &orphan : orphans) {
        if (deleteOrphanOfType<Paragraph>(*this, orphan) || deleteOrphanOfType<Person>(*this, orphan) ||
            deleteOrphanOfType<Tag>(*this, orphan) || deleteOrphanOfType<Attachment>(*this, orphan))
            continue;
        orvex::Log().verbose([&] {
            return QStringLiteral("Unknown orphan type found in deletion: ") + QString::fromUtf8(orphan.type().name());
        });
    }
}

} // namespace ondrix
