/*
 * Turns the list of changes in an automation into edits of one note held in memory. `apply` walks
 * the list and dispatches on the type of each change. Texts have their commands expanded and are
 * converted to paragraphs, plain text by way of Markdown and styled text directly, while an
 * attachment is copied into the store and becomes a paragraph of one character. New paragraphs
 * join the note through `appendParagraphs`, which renumbers the whole list. The note itself is not
 * saved here, but a copied blob is in the store at once.
 */
#include "DataSources/Automations/AutomationNoteChanges.h"
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include "Automation/AttachmentFilename.h"
#include "DataSources/Automations/AutomationEventLink.h"
#include "DataSources/Automations/DataSourceStackError.h"
#include "ImportExport/Markdown/MarkdownSectionConverter.h"
#include "LibraryManager/Components/BucketManager/StoreManager.h"
#include "LibraryManager/LibraryManager.h"
#include "LibraryManager/Services/UIDatabase/DataSourceStack.h"
#include "LibraryManager/Services/UIDatabase/UIDatabase.h"
#include "Models/DocumentPart.h"
#include "Models/InlineMetadata.h"
#include "Models/InlineMetadataText.h"
#include "Models/Paragraph.h"
#include "Models/Section.h"
#include "OrvexFoundation/Core/Prioritizable.h"
#include "OrvexFoundation/FileSystem/TemporaryDirectory.h"
#include "Platform/Images/ImageReading.h"
#include "Platform/Values/AttributedString.h"
#include "TextTransformation/Actions/TextAction.h"
#include "TextTransformation/Actions/TextCommand.h"
#include "TextTransformation/Sections/SectionTransformer.h"
#include "TextTransformation/StyleSheets/GenericSectionStyleSheet.h"

namespace ondrix {

namespace {

using NoteUpdate = Automation::SectionUpdate;

/// The text actions of a text, last first, so that each replacement leaves
/// the ranges of those still to be done in place.
QList<TextAction> actionsFromTheEnd(const QString &text) {
    // The ranges refer to `text` as passed in, so they fit only an unchanged copy of it.
    QList<TextAction> actions = TextAction::parse(text);
    // With actions at locations 4 and 12 the order becomes 12, 4: an output of 10 characters for a
    // 6-character command at 12 moves only what follows it, and location 4 still fits.
    std::stable_sort(actions.begin(), actions.end(),
                     [](const TextAction &a, const TextAction &b) { return a.range.location > b.range.location; });
    return actions;
}

// A fresh sheet is built for each conversion with constant values, so size, spacing and empty-line
// height don't vary between automations.
std::shared_ptr<GenericSectionStyleSheet> conversionStyleSheet() {
    auto styleSheet = std::make_shared<GenericSectionStyleSheet>();
    styleSheet->setTextSize(TextSize::standard);
    styleSheet->setTextSpacing(TextSpacing::standard);
    styleSheet->setEmptyLineHeight(40);
    return styleSheet;
}

// Converts against an empty section, so the result holds nothing of the note being changed;
// callers take only its paragraphs or pass it on to the Markdown step. What the transformer puts
// in `edited` is dropped.
Section transformedFromView(const platform::AttributedString &text) {
    SectionTransformer transformer(conversionStyleSheet());
    std::optional<QSet<QString>> edited = QSet<QString>();
    return transformer.transformFromView(text, Section(), edited);
}

// Commands are expanded before the Markdown step, so their output is read as Markdown too.
// `preprocess` must change the marked text before it is transformed, and `postProcess` works on
// the section that results. Only paragraphs are returned, so a heading taken as the title would be
// lost; hence the converter may not use one.
QList<Paragraph> paragraphsOfText(const QString &text) {
    platform::MutableAttributedString marked(expandTextCommands(text));
    MarkdownSectionConverter converter;
    converter.allowedToUseFirstHeadingAsTitle = false;
    converter.preprocess(marked);
    return converter.postProcess(transformedFromView(marked)).paragraphs();
}

// Skips the Markdown converter: the text brings its own attributes, and Markdown signs in it are
// not handled here.
QList<Paragraph> paragraphsOfRichText(const platform::AttributedString &text) {
    return transformedFromView(expandTextCommandsInAttributedString(text)).paragraphs();
}

// Works on a copy of the list and sets it back. The paragraphs stay in the note, so those appended
// later come after them.
void markParagraphsDeleted(Section &section) {
    QList<Paragraph> marked = section.paragraphs();
    for (Paragraph &paragraph : marked)
        paragraph.setMarkedDeleted(true);
    section.setParagraphs(marked);
}

// Renumbers the complete list, paragraphs marked deleted included, because the added ones were
// made apart from the note and their priorities say nothing about their place in it.
void appendParagraphs(Section &section, const QList<Paragraph> &added) {
    section.setParagraphs(section.paragraphs() + added);
    QList<Paragraph> renumbered = section.paragraphs();
    orvex::updatePriorities(renumbered);
    section.setParagraphs(renumbered);
}

/// Copies the attachment into the note's store under a new blob identifier
/// and appends its paragraph. The file name comes from the caller of the
/// automation: only its last component is used, and a name that leaves
/// nothing usable adds no attachment.
void addAttachment(UIDatabase &database, Section &section, const NoteUpdate::Attachment &attachment) {
    const std::optional<QString> filename = safeAttachmentFilename(attachment.filename);
    if (!filename)
        return;
    const orvex::TemporaryDirectory folder;
    const QString blobIdentifier = newRecordIdentifier();
    const QString path = folder.path() + u'/' + *filename;
    // Only the last suffix is kept: "report.pdf" is stored as the identifier plus ".pdf",
    // "archive.tar.gz" as the identifier plus ".gz", and "README" as the bare identifier. The
    // readable name goes into the metadata, so two attachments with the same name don't collide in
    // the store.
    const QString extension = QFileInfo(*filename).suffix();
    const QString blobFilename = extension.isEmpty() ? blobIdentifier : blobIdentifier + u'.' + extension;
    try {
        QFile file(path);
        // A short write shows as a count below the data's size, and the flush brings out errors,
        // such as a full disk, that buffering would otherwise delay past this check.
        if (!file.open(QIODevice::WriteOnly) || file.write(attachment.data) != attachment.data.size() || !file.flush())
            throw orvex::Error(QStringLiteral("AutomationAttachment"), 1,
                               QStringLiteral("The file “%1” couldn’t be saved.").arg(*filename));
        file.close();
        const std::shared_ptr<StoreManager> storeManager = database.storeManager();
        if (!storeManager)
            throw DataSourceStackError(DataSourceStackError::Case::noStoreAvailable);
        // `apply` has already refused a note without a store, so the identifier is present when
        // the call comes from there.
        storeManager->importBlob(section.storeIdentifier().value_or(QString()), QUrl::fromLocalFile(path), blobFilename);
    } catch (...) {
        // The note has not been touched yet, so a failed copy leaves no paragraph that points to a
        // blob the store lacks.
        folder.remove();
        throw;
    }
    Paragraph paragraph;
    platform::MutableAttributedString content(paragraph.contentText());
    content.insert(attachmentText(attachment.data, *filename, blobIdentifier, attachment.displayStyle,
                                  attachment.displaySize),
                   0);
    paragraph.setContentText(content);
    appendParagraphs(section, {paragraph});
    folder.remove();
}

// Removal comes last and wins if a flag is in both sets; other flags are kept. Adding pinned and
// removing footnote turns {completed, footnote} into {completed, pinned}.
void changeStatus(Section &section, SectionStatus add, SectionStatus remove) {
    section.setStatus(section.status().united(add).subtracting(remove));
}

} // namespace

QString expandTextCommands(const QString &text) {
    const QList<TextAction> actions = actionsFromTheEnd(text);
    if (actions.isEmpty())
        return text;
    QString result = text;
    // Actions that are not commands yield no `TextCommand` and stay as written. The text is parsed
    // once, so an output that looks like an action is not carried out in turn.
    for (const TextAction &action : actions) {
        if (const std::optional<TextCommand> command = TextCommand::from(action))
            result.replace(action.range.location, action.range.length, command->execute());
    }
    return result;
}

platform::AttributedString expandTextCommandsInAttributedString(const platform::AttributedString &text) {
    const QList<TextAction> actions = actionsFromTheEnd(text.string());
    if (actions.isEmpty())
        return text;
    // Edits a copy. The ranges found in the plain string fit it because both count the same
    // characters.
    platform::MutableAttributedString result(text);
    for (const TextAction &action : actions) {
        if (const std::optional<TextCommand> command = TextCommand::from(action))
            result.replaceCharacters(action.range, command->execute());
    }
    return result;
}

platform::AttributedString attachmentText(const QByteArray &data, const QString &filename, const QString &blobIdentifier,
                                          const std::optional<Attachment::DisplayStyle> &displayStyle,
                                          const std::optional<Attachment::DisplaySize> &displaySize) {
    // The attachment gets an identifier of its own beside that of its blob. Whether it counts as
    // an image depends on whether its bytes can be read as one, not on the file name's extension.
    const InlineMetadata::AttachmentInfo info(
        newRecordIdentifier(), blobIdentifier, filename, std::nullopt,
        displayStyle.value_or(Attachment::DisplayStyle::thumbnailWithDetails),
        displaySize.value_or(Attachment::DisplaySize::large), platform::imageWithData(data).has_value(), filename,
        quint64(data.size()));
    platform::MutableAttributedString text{QString(QChar(0xFFFC))};
    addInlineMetadata(text, InlineMetadata::attachment(info), text.wholeRange());
    return text;
}

// Both checks precede the loop, so a throw from them leaves the note as it was. Changes act on the
// same section in turn, so later ones build on or override earlier ones: pinned followed by
// footnote leaves only footnote set.
void apply(DataSourceStack &stack, const QList<Automation::SectionUpdate::Change> &changes, Section &section,
           bool replaceText, AutomationEventCalendar *eventCalendar) {
    const std::shared_ptr<LibraryManager> library = stack.libraryManager();
    const std::shared_ptr<UIDatabase> database = library ? library->uiDatabase() : nullptr;
    if (!database)
        throw DataSourceStackError(DataSourceStackError::Case::noDatabaseAvailable);
    if (!section.storeIdentifier())
        throw DataSourceStackError(DataSourceStackError::Case::noStoreAvailable);

    for (const NoteUpdate::Change &change : changes) {
        // The chain of branches has no final else: a new alternative of `Change` compiles without
        // a branch here and is then silently ignored.
        std::visit(
            [&](const auto &value) {
                using T = std::decay_t<decltype(value)>;
                if constexpr (std::is_same_v<T, NoteUpdate::Text>) {
                    // Converted before the old paragraphs are marked, so a conversion that throws
                    // leaves them undeleted. When replacing, a second text also marks the
                    // paragraphs of the first: of texts A and B only B's stay unmarked.
                    const QList<Paragraph> converted = paragraphsOfText(value.text);
                    if (replaceText)
                        markParagraphsDeleted(section);
                    appendParagraphs(section, converted);
                } else if constexpr (std::is_same_v<T, NoteUpdate::RichText>) {
                    const QList<Paragraph> converted = paragraphsOfRichText(value.text);
                    if (replaceText)
                        markParagraphsDeleted(section);
                    appendParagraphs(section, converted);
                } else if constexpr (std::is_same_v<T, NoteUpdate::Attachment>) {
                    if (!value.filename.isEmpty())
                        addAttachment(*database, section, value);
                } else if constexpr (std::is_same_v<T, NoteUpdate::Type>) {
                    section.setType(value.type);
                } else if constexpr (std::is_same_v<T, NoteUpdate::Title>) {
                    // An empty title keeps the present one. Commands are expanded, but Markdown is
                    // not converted.
                    if (!value.title.isEmpty())
                        section.setTitle(expandTextCommands(value.title));
                } else if constexpr (std::is_same_v<T, NoteUpdate::DayRange>) {
                    section.setDayRange(value.dayRange);
                } else if constexpr (std::is_same_v<T, NoteUpdate::Event>) {
                    linkEvent(section, value.title, value.startDate, eventCalendar);
                } else if constexpr (std::is_same_v<T, NoteUpdate::Collapsed>) {
                    section.setIsCollapsed(value.value);
                } else if constexpr (std::is_same_v<T, NoteUpdate::Completed>) {
                    value.value ? changeStatus(section, SectionStatus::completed, {})
                                : changeStatus(section, {}, SectionStatus::completed);
                } else if constexpr (std::is_same_v<T, NoteUpdate::Pinned>) {
                    // Pinned and footnote exclude each other: setting one clears the other, while
                    // clearing one leaves the other alone.
                    value.value ? changeStatus(section, SectionStatus::pinned, SectionStatus::footnote)
                                : changeStatus(section, {}, SectionStatus::pinned);
                } else if constexpr (std::is_same_v<T, NoteUpdate::Footnote>) {
                    value.value ? changeStatus(section, SectionStatus::footnote, SectionStatus::pinned)
                                : changeStatus(section, {}, SectionStatus::footnote);
                }
            },
            change);
    }
    // Reached only when all changes succeeded; after a throw the note keeps its earlier edit date.
    section.setEditedDate(platform::Date::now());
}

} // namespace ondrix
