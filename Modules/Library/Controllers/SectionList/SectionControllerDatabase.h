#pragma once
#include "OndrixLibraryExport.h"
#include <QFlags>
#include <QHash>
#include <QMetaType>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace orvex {
class MergeContext;
} // namespace orvex

namespace ondrix {

class DocumentParts;
class Section;
class StoreManager;
class TransformContext;

/// What a section controller needs of the UI database: fetch and update one
/// note, save, and merge deletions through it. The UI database implements
/// it; tests use a fake.
class ONDRIX_LIBRARY_EXPORT SectionControllerDatabase {
public:
    enum class ContextFlag { sectionControllerInvolved = 2, avoidUpdatingTypingAttributes = 16 };
    Q_DECLARE_FLAGS(ContextFlags, ContextFlag)

    /// Why and by whom a save is made.
    struct SaveContext {
        std::weak_ptr<const void> source;
        std::shared_ptr<TransformContext> textTransformContext;
        ContextFlags flags;
    };

    /// What a save wrote, handed to will-save observers under
    /// `saveInfoKey()` of the will-save notification.
    struct SaveInfo {
        SaveContext saveContext;
        QSet<QString> updatedSectionIdentifiers;
        QHash<QString, QSet<QString>> paragraphIdentifiersBySection;
    };

    virtual ~SectionControllerDatabase();

    /// "UIDatabaseWillSaveNotification".
    [[nodiscard]] static QString willSaveNotificationName();
    /// "UIDatabaseSaveInfoKey".
    [[nodiscard]] static QString saveInfoKey();

    [[nodiscard]] virtual std::shared_ptr<StoreManager> storeManager() const = 0;
    [[nodiscard]] virtual QHash<QString, Section> sections(const QSet<QString> &withIdentifiers,
                                                          const DocumentParts &including) = 0;
    /// Updates the note's object (every paragraph without a set); deletes
    /// it when the note is marked deleted.
    virtual void update(const Section &section, const std::optional<QSet<QString>> &changedParagraphIdentifiers) = 0;
    [[nodiscard]] virtual bool hasChanges() const = 0;
    virtual void performAndWaitThrowingError(const std::function<void()> &body) = 0;
    /// Saves, posting the will-save notification first.
    virtual void performSave(const SaveContext &with) = 0;
    /// Receives the paragraphs a merge drops.
    [[nodiscard]] virtual orvex::MergeContext *mergeContext() = 0;
};

} // namespace ondrix

Q_DECLARE_OPERATORS_FOR_FLAGS(ondrix::SectionControllerDatabase::ContextFlags)
Q_DECLARE_METATYPE(ondrix::SectionControllerDatabase::SaveInfo)
