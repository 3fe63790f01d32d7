/*
 * Carries text, attachments, reminders and links between the text view and a pasteboard, for the
 * edit commands, drag and drop, and service requests. Writing goes through the writable types in
 * order, and one type can make a later one needless. Reading picks the preferred type on the board
 * and hands it to a reader for that type, which changes the text through the editor, the section
 * controller, the host or the text storage. A drag leaves state between calls: the begin methods
 * record what is dragged, performDragOperation uses it to decide whether the original is removed,
 * and cleanUpAfterDragOperation has to clear it before the next drag.
 */
#include "OndrixMacEditor/TextEditor/SectionTextViewPasteboard.h"

#include <QUuid>
#include "Controllers/SectionList/SectionController.h"
#include "ImportExport/Markup/HTMLSectionConverter.h"
#include "LibraryManager/Components/BucketManager/StoreManager.h"
#include "LibraryManager/Components/BucketManager/StoreNaming.h"
#include "Models/CalendarManagerReminder.h"
#include "Models/InlineMetadata.h"
#include "Models/InternalLink.h"
#include "Models/Paragraph.h"
#include "Models/ParagraphStyle.h"
#include "Models/Section.h"
#include "NSItemProvider/PasteboardType.h"
#include "OrvexFoundation/KeyValueStore/ChangeLogStore.h"
#include "OrvexFoundation/Logging/Logger.h"
#include "OrvexFoundation/Text/AttributedStringUtilities.h"
#include "OrvexFoundation/FileSystem/URLRepresentation.h"
#include "Platform/Pasteboard/Pasteboard.h"
#include "Platform/TextStyles/RichTextReader.h"
#include "Platform/TextStyles/RichTextWriter.h"
#include "Platform/Values/AttributedString.h"
#include "OndrixMacEditor/TextEditor/PasteboardFileAttachment.h"
#include "OndrixMacEditor/TextEditor/SectionTextPasteboardPayload.h"
#include "OndrixMacEditor/TextEditor/SectionTextViewPasteboardHost.h"
#include "Editing/SectionTextViewEditor.h"
#include "Editing/SectionTextViewProtocol.h"
#include "TextTransformation/Sections/SectionTransformer.h"
#include "TextTransformation/StyleSheets/SectionStyleSheet.h"
#include "TextTransformation/Transformers/TransformContext.h"
#include "TextTransformation/Widgets/TextViewWidgetModel.h"

namespace ondrix {

namespace Standard = platform::StandardPasteboardType;

namespace {

/// The mark a moved text carries while its copy is inserted at the drop point.
const QString markedForPostDragRemovalKey = QStringLiteral("markedForPostDragRemoval");

// Upper case and without braces. Pasted attachments and reminders get such fresh identifiers, so a
// copy never shares one with its original.
QString newUUIDString() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(); }


bool isStringType(const QString &type) { return type == Standard::string || type == Standard::plainText; }
bool isRichTextType(const QString &type) { return type == Standard::rtf || type == Standard::rtfAlternative; }
bool isImageType(const QString &type) { return type == Standard::tiff || type == Standard::png; }

/// Blob identifiers of a pasted note name files in a store: each must be a
/// plain file name, and the note's store a plain store name, before any of
/// them becomes part of a path.
bool pastedSectionNamesAreSafe(const Section &section) {
    // The store is tested just when the note names one; a note without a store goes on to the test
    // of its blobs.
    if (const std::optional<QString> store = section.storeIdentifier();
        store && !StoreNaming::isSafeStoreIdentifier(*store))
        return false;
    // One bad identifier refuses the whole note. The attachment is not dropped on its own, so the
    // caller pastes either the full note or nothing.
    for (const Paragraph &paragraph : section.paragraphs())
        for (const Attachment &attachment : paragraph.attachments())
            if (!orvex::ChangeLogStore::isValidBlobPath(attachment.blobIdentifier()))
                return false;
    return true;
}

// The rendering the constructor installs. It uses the view's own transformer but writes into a
// separate string. Without a view the result is empty, which writeSelection takes as a failure
// when text is selected.
platform::AttributedString renderedSectionInView(const Section &section, SectionController &controller) {
    const auto editor = controller.sectionTextViewEditor();
    if (!editor || !editor->sectionTextView())
        return {};
    platform::MutableAttributedString rendered;
    editor->sectionTextView()->getSectionTransformer()->transformToView(section, rendered, std::nullopt);
    return rendered;
}

} // namespace

SectionTextViewPasteboard::SectionTextViewPasteboard(SectionTextViewPasteboardHost &host)
    : m_host(host), m_richTextRendering(renderedSectionInView) {}

SectionTextViewPasteboard::~SectionTextViewPasteboard() = default;

// Asked of the host anew on each call and possibly null. Callers keep the result in a local for as
// long as they use it, which keeps the editor alive while text changes call back into other code.
std::shared_ptr<SectionTextViewEditor> SectionTextViewPasteboard::editor() const {
    return m_host.sectionTextViewEditor();
}

// Null both without an editor and when the editor's controller is of another type. Methods that
// need just the common controller interface take it from the editor directly.
std::shared_ptr<SectionController> SectionTextViewPasteboard::sectionController() const {
    const auto bound = editor();
    return bound ? std::dynamic_pointer_cast<SectionController>(bound->sectionController()) : nullptr;
}

// Commands.

void SectionTextViewPasteboard::copy() {
    m_host.resetTypingCounters();
    const auto bound = editor();
    if (bound && bound->sectionTextView() && bound->sectionTextView()->selectedRange().length != 0) {
        writeSelectionToPasteboard(m_host.generalPasteboard());
        return;
    }
    // Nothing selected here: an enclosing view may have something to copy.
    m_host.forwardToNextResponder(QStringLiteral("copy:"));
}

void SectionTextViewPasteboard::cut() {
    m_host.resetTypingCounters();
    const auto bound = editor();
    if (!bound)
        return;
    // The copy and the deletion run together inside disableRefreshes. Text is deleted only if at
    // least one type was written, so a failed copy does not lose the selection.
    if (const auto controller = bound->sectionController()) {
        controller->disableRefreshes([&] {
            if (writeSelectionToPasteboard(m_host.generalPasteboard()))
                deleteSelectedText();
        });
    }
    bound->refreshFollowingTextDeletion(true);
}

void SectionTextViewPasteboard::deleteSelection() {
    m_host.resetTypingCounters();
    const auto bound = editor();
    // Without a selection the command falls back to deleting to the beginning of the line.
    if (bound && bound->sectionTextView() && bound->sectionTextView()->selectedRange().length != 0) {
        deleteSelectedText();
        return;
    }
    m_host.deleteToBeginningOfLine();
}

// Goes through the host's user change instead of the text storage, with an empty string as the
// replacement. An empty selection changes nothing.
void SectionTextViewPasteboard::deleteSelectedText() {
    const auto bound = editor();
    if (!bound || !bound->sectionTextView())
        return;
    const platform::Range selection = bound->sectionTextView()->selectedRange();
    if (selection.length != 0)
        m_host.replaceCharactersForUserChange(selection, platform::AttributedString());
}

void SectionTextViewPasteboard::paste() {
    m_host.resetTypingCounters();
    platform::Pasteboard &general = m_host.generalPasteboard();
    // This test has to come before any reading: readSelection refuses a board that carries a whole
    // note, whatever else is on it.
    if (general.hasType(PasteboardType::section())) {
        // A whole note is the note list's to paste, not the text's.
        if (!m_host.forwardToNextResponder(QStringLiteral("paste:")))
            m_host.beep();
        return;
    }
    const auto bound = editor();
    if (!bound || !bound->sectionTextView())
        return;
    SectionTextViewProtocol &view = *bound->sectionTextView();
    const platform::Range selection = view.selectedRange();
    if (selection.length == 0) {
        // Text the standard reader inserts takes the typing attributes, and
        // with them the identifier of the paragraph it lands in.
        const QString key = rawValue(InlineMetadata::AttributeKey::paragraphIdentifier);
        const auto textStorage = view.getTextStorage();
        QVariantMap typingAttributes = view.typingAttributes();
        // At the very end of the text there is no character to ask, so the identifier stays
        // invalid and is removed from the typing attributes below; a leftover one would tie the
        // pasted text to another paragraph.
        const QVariant identifier = selection.location < textStorage->length()
                                        ? textStorage->attribute(key, selection.location)
                                        : QVariant();
        if (identifier.isValid())
            typingAttributes.insert(key, identifier);
        else
            typingAttributes.remove(key);
        view.setTypingAttributes(typingAttributes);
    }
    // Reported before the read, while the selection still describes the text about to be replaced.
    bound->addParagraphEdits(selection);
    readSelection(general);
    refreshAndReportEdit();
}

// Asking for the string type leads past the special readers to readStandard, which makes an
// attributed string without attributes, even when the board also offers rich text. The beep covers
// a board without text as well as one that holds a whole note.
void SectionTextViewPasteboard::pasteAsPlainText() {
    m_host.resetTypingCounters();
    if (!readSelection(m_host.generalPasteboard(), Standard::string)) {
        m_host.beep();
        return;
    }
    refreshAndReportEdit();
}

// The view is refreshed first and the edit reported after it, so whoever hears of the edit finds
// the refreshed text. Paste and the end of a drag share this step.
void SectionTextViewPasteboard::refreshAndReportEdit() {
    const auto bound = editor();
    if (!bound)
        return;
    if (const auto controller = bound->sectionController())
        controller->refreshTextView(std::make_shared<TransformContext>());
    bound->textWasEdited(*bound, true, true);
}

// Writing.

QStringList SectionTextViewPasteboard::writablePasteboardTypes() const {
    // What a plain text view writes; the note-text payload goes first so
    // that this program's own views read the structure back.
    return {PasteboardType::sectionText(), Standard::rtf, Standard::string};
}

bool SectionTextViewPasteboard::writeSelectionToPasteboard(platform::Pasteboard &to) {
    const auto bound = editor();
    if (!bound || !bound->sectionTextView() || bound->sectionTextView()->selectedRange().length == 0)
        return false;
    // The board is cleared after the selection test, so a copy with nothing selected leaves the
    // earlier contents in place.
    to.clearContents();
    bool wrote = false;
    // The call stands before the old value on purpose: the other way round, the first success
    // would skip the types that follow. In the usual case the note text and the rich text succeed,
    // the plain text reports false because the rich text step has already set it, and the result
    // is true.
    for (const QString &type : writablePasteboardTypes())
        wrote = writeSelection(to, type) || wrote;
    return wrote;
}

// Writes one type and reports whether it did. A false result concerns that type alone;
// writeSelectionToPasteboard goes on with the next.
bool SectionTextViewPasteboard::writeSelection(platform::Pasteboard &to, const QString &type) {
    if (type == PasteboardType::sectionText()) {
        const auto controller = sectionController();
        if (!controller)
            return false;
        const std::optional<QVariantMap> dictionary = controller->propertyDictionaryRepresentingTextSelection();
        if (!dictionary)
            return false;
        // The selection's properties have to be turned into a property list first; if that fails,
        // nothing is put on the board under this type.
        const std::optional<QVariant> payload = SectionTextPasteboardPayload::propertyList(*dictionary);
        return payload && to.setPropertyList(*payload, type);
    }
    if (type == Standard::rtf) {
        if (!sectionController())
            return false;
        const platform::AttributedString richText = richTextForTextSelection();
        // An empty rendering of a non-empty selection is a failed one: other
        // programs would paste nothing and believe it.
        const auto bound = editor();
        if (richText.isEmpty() && bound && bound->sectionTextView() &&
            bound->sectionTextView()->selectedRange().length != 0)
            return false;
        to.setData(platform::richTextDocument(richText), type);
        // The plain text is taken from the same rendering as the rich text, so both show the same
        // content. The later request for the string type relies on finding it here.
        to.setString(orvex::pasteboardString(richText), Standard::string);
        return true;
    }
    // On a board with any other name, a request for plain text is carried out even if a string is
    // already there.
    const bool sharedBoard = to.name() == platform::Pasteboard::generalName ||
                             to.name() == platform::Pasteboard::dragName;
    // Plain text goes with rich text; only when that could not be written
    // does the plain text of the selection stand alone.
    if (sharedBoard && type == Standard::string && to.hasType(Standard::string))
        return false;
    return writeStandard(to, type);
}

// Writes the characters as they stand in the text storage, without the rendering used for rich
// text. Types other than the two plain text ones are refused, and so is a selection that ends past
// the text.
bool SectionTextViewPasteboard::writeStandard(platform::Pasteboard &to, const QString &type) {
    if (!isStringType(type))
        return false;
    const auto bound = editor();
    if (!bound || !bound->sectionTextView())
        return false;
    const platform::Range selection = bound->sectionTextView()->selectedRange();
    const auto textStorage = bound->sectionTextView()->getTextStorage();
    if (selection.length == 0 || selection.end() > textStorage->length())
        return false;
    to.setString(orvex::pasteboardString(textStorage->attributedSubstring(selection)), type);
    return true;
}

// Builds a note from the selection and renders it, so the result comes from the note's paragraphs
// and not from the attributes on screen. An empty result means that a controller, a note, an
// editor or the rendering was lacking.
platform::AttributedString SectionTextViewPasteboard::richTextForTextSelection() {
    const auto controller = sectionController();
    if (!controller)
        return {};
    std::optional<Section> section = controller->sectionRepresentingTextSelection();
    const auto bound = controller->sectionTextViewEditor();
    if (!section || !bound)
        return {};
    QList<Paragraph> paragraphs = section->paragraphs();
    if (!bound->selectionBeginsAtStartOfParagraph() && !paragraphs.isEmpty() &&
        paragraphs.first().paragraphStyle().hasLeadingDecoration()) {
        // A selection that starts inside a list item does not carry its bullet.
        const ParagraphStyle style = paragraphs.first().paragraphStyle();
        // The indentation survives the loss of the bullet: a list item at level 2 becomes body
        // text at level 2, and a style without a level becomes level 0. The list is a local copy,
        // so it has to be set on the note again afterwards.
        paragraphs.first().setParagraphStyle(ParagraphStyle::body(style.indentationLevel().value_or(0)));
        section->setParagraphs(paragraphs);
    }
    return m_richTextRendering ? m_richTextRendering(*section, *controller) : platform::AttributedString();
}

// Reading.

QStringList SectionTextViewPasteboard::readablePasteboardTypes() const {
    // In order of preference. Other programs' names for RTF and plain text
    // follow ours; there is no RTFD here.
    return {PasteboardType::sectionText(), PasteboardType::fileAttachment(), PasteboardType::reminder(),
            Standard::filePromise,         Standard::uriList,                PasteboardType::internalLink(),
            Standard::tiff,                Standard::png,                    Standard::rtf,
            Standard::rtfAlternative,      Standard::html,                   Standard::pdf,
            Standard::mozillaURL,          Standard::string,                 Standard::plainText};
}

// The order of readablePasteboardTypes decides, not the order in which the board lists its types.
// A board with both rich text and a plain string is therefore read as rich text.
std::optional<QString> SectionTextViewPasteboard::preferredReadableType(const platform::Pasteboard &board) const {
    const QStringList carried = board.types();
    for (const QString &type : readablePasteboardTypes()) {
        if (!carried.contains(type))
            continue;
        if (type == Standard::uriList) {
            // A URI list without a usable URL is passed over, and the search goes on with the less
            // preferred types.
            const QList<QUrl> urls = board.urls();
            if (urls.isEmpty())
                continue;
            // One web link among several files is enough to make the list count as links. The type
            // returned then need not be on the board itself, since readURL asks the board for its
            // URL and not for data of that type.
            const bool allFiles =
                std::all_of(urls.cbegin(), urls.cend(), [](const QUrl &url) { return url.isLocalFile(); });
            // Web links listed as URLs are links, as their titled form is.
            return allFiles ? type : Standard::mozillaURL;
        }
        return type;
    }
    return std::nullopt;
}

// False both when the board has no readable type and when the reader for the chosen type fails.
bool SectionTextViewPasteboard::readSelection(platform::Pasteboard &from) {
    const std::optional<QString> type = preferredReadableType(from);
    return type && readSelection(from, *type);
}

// Sends each type to its reader; what no test below claims, such as rich text, HTML and plain
// text, ends in readStandard. A true result tells the caller that the type was handled.
bool SectionTextViewPasteboard::readSelection(platform::Pasteboard &from, const QString &type) {
    if (from.hasType(PasteboardType::section()))
        return false;
    const auto bound = editor();
    if (!bound || !bound->sectionTextView())
        return false;
    const auto textStorage = bound->sectionTextView()->getTextStorage();
    // Both attributes are cleared from the whole text before any reader runs, and stay cleared if
    // that reader fails. The drag removal mark is not among them, so it lasts through the read
    // that performDragOperation makes.
    textStorage->removeAttribute(rawValue(InlineMetadata::AttributeKey::selection), textStorage->wholeRange());
    textStorage->removeAttribute(WidgetAttributeName::paragraphExtractionRange, textStorage->wholeRange());

    if (type == PasteboardType::sectionText())
        return readSectionText(from, type);
    if (type == PasteboardType::fileAttachment())
        return readFileAttachment(from, type);
    if (type == PasteboardType::reminder())
        return readReminder(from, type);
    if (type == PasteboardType::internalLink())
        return readInternalLink(from, type);
    if (type == Standard::uriList)
        return readFileURLs(from);
    if (type == Standard::filePromise)
        return readFilePromises(from);
    if (isImageType(type))
        return readImage(from, type);
    if (type == Standard::pdf)
        return readPDF(from, type);
    if (type == Standard::mozillaURL)
        return readURL(from);
    return readStandard(from, type);
}

// Reads rich text, HTML and plain text. Each kind stands alone: rich text that cannot be read
// returns false and does not fall back to a string on the same board.
bool SectionTextViewPasteboard::readStandard(platform::Pasteboard &from, const QString &type) {
    const auto bound = editor();
    if (!bound || !bound->sectionController() || !bound->sectionTextView())
        return false;
    std::optional<platform::AttributedString> text;
    const std::optional<QByteArray> data = from.data(type);
    if (isRichTextType(type)) {
        if (data)
            text = platform::attributedStringOfRichTextDocument(*data);
    } else if (type == Standard::html) {
        // A web page keeps its headings, lists, links and emphasis: it is
        // read as a note and pasted as that note's paragraphs.
        const std::shared_ptr<SectionController> controller = sectionController();
        if (!data || !controller)
            return false;
        // HTML takes the route of a pasted note, which replaces the selection and sets the caret
        // by itself, so it returns before the shared insertion below.
        pasteSection(*controller, HTMLSectionConverter().section(*data));
        return true;
    } else if (const std::optional<QString> string = from.string(Standard::string)) {
        // The requested type is not looked at here: the string type is tried first, then the plain
        // text type, whichever of them led to this method.
        text = platform::AttributedString(*string);
    } else if (const std::optional<QString> plain = from.string(Standard::plainText)) {
        text = platform::AttributedString(*plain);
    }
    if (!text)
        return false;
    // The selection is read inside the callback, at the moment of the replacement. The callback
    // refers to locals, so it has to run before the call returns.
    bound->readTextFromPasteboard([&] {
        m_host.replaceCharactersForUserChange(bound->sectionTextView()->selectedRange(), *text);
    });
    return true;
}

bool SectionTextViewPasteboard::readSectionText(platform::Pasteboard &from, const QString &type) {
    const std::optional<QVariant> propertyList = from.propertyList(type);
    if (!propertyList)
        return false;
    const auto controller = sectionController();
    if (!controller)
        return true;
    const std::optional<Section> section = SectionTextPasteboardPayload::section(*propertyList);
    if (!section)
        return false;
    // The test comes before pasteSection, so a refused note leaves the text as it was.
    if (!pastedSectionNamesAreSafe(*section)) {
        orvex::Log().error([] { return QStringLiteral("Refused pasted note text naming an unsafe store or blob"); });
        return false;
    }
    pasteSection(*controller, *section);
    return true;
}

// Works out the caret from the change in length, so it need not know how the controller laid out
// the inserted paragraphs. With 20 characters and 4 selected at 5, 16 are kept; if the text then
// has 27, 11 were inserted and the caret goes to 16.
void SectionTextViewPasteboard::pasteSection(SectionController &controller, const Section &section) {
    const auto bound = editor();
    const std::shared_ptr<SectionTextViewProtocol> view = bound ? bound->sectionTextView() : nullptr;
    if (!view) {
        controller.replaceSelection(section);
        return;
    }
    const platform::Range selection = view->selectedRange();
    // Has to be measured before the replacement, while the selection is still part of the text.
    const qsizetype keptLength = view->getTextStorage()->length() - selection.length;
    controller.replaceSelection(section);
    const qsizetype inserted = view->getTextStorage()->length() - keptLength;
    // If the text shrank by more than the selection, the count is negative and the caret stays
    // where the controller left it.
    if (!selection.isNotFound() && inserted >= 0)
        view->setSelectedRange(platform::Range(selection.location + inserted, 0));
}

// Copies the pasted file into the note's store first and touches the text after that succeeded.
// The attachment then appears as one placeholder character that carries its metadata as an
// attribute.
bool SectionTextViewPasteboard::readFileAttachment(platform::Pasteboard &from, const QString &type) {
    const std::optional<QByteArray> data = from.data(type);
    if (!data)
        return false;
    const std::optional<PasteboardFileAttachment> pasted = PasteboardFileAttachment::unarchived(*data);
    if (!pasted)
        return false;
    const auto bound = editor();
    const auto controller = sectionController();
    // The lambda below can leave just itself with a return, so it reports a failed import through
    // this flag.
    bool inserted = true;
    if (controller && bound && bound->sectionTextView()) {
        controller->disableRefreshes([&] {
            // Both identifiers are new, so the pasted attachment and its blob are independent of
            // the source. A move within the view depends on this too: attachmentRange can then
            // tell the original from its copy.
            const QString identifier = newUUIDString();
            const QString blobIdentifier = newUUIDString();
            try {
                // Throwing here sends a missing store manager down the same path as a failed
                // import: it is logged and nothing is inserted.
                if (!controller->storeManager())
                    throw std::runtime_error("no store manager");
                controller->storeManager()->importBlob(controller->storeIdentifier(), pasted->fileURL(),
                                                       blobIdentifier);
            } catch (const std::exception &error) {
                // An attachment without its blob would be a broken note.
                orvex::Log().error([&] {
                    const auto *described = dynamic_cast<const platform::Error *>(&error);
                    return QStringLiteral("Failed to copy pasted attachment into the store: ") +
                           (described ? described->description() : QString::fromUtf8(error.what()));
                });
                inserted = false;
                return;
            }
            InlineMetadata::AttachmentInfo info = pasted->attachmentInfo();
            info.setIdentifier(identifier);
            info.setBlobIdentifier(blobIdentifier);
            SectionTextViewProtocol &view = *bound->sectionTextView();
            const platform::Range range = view.selectedRange();
            const auto textStorage = view.getTextStorage();
            // U+FFFC is the object replacement character. With 3 characters selected at 5, it
            // takes position 5, the attribute covers just that position, and the caret goes to 6.
            textStorage->replaceCharacters(range, QString(QChar(0xFFFC)));
            const orvex::StringAttribute attribute = InlineMetadata::attachment(info).stringAttributeValue();
            textStorage->addAttribute(attribute.key(), attribute.value(), platform::Range(range.location, 1));
            view.setSelectedRange(platform::Range(range.location + 1, 0));
        });
    }
    if (!inserted)
        return false;
    // The character went straight into the text storage, so the refresh is told through
    // preserveViewMutation to keep that change. It runs after disableRefreshes has ended.
    auto context = std::make_shared<TransformContext>();
    context->mutableBehaviorFlags().preserveViewMutation = true;
    if (controller)
        controller->refreshTextView(context);
    return true;
}

// Accepts a list with exactly one dictionary. An empty list, several reminders or another type of
// value is refused before the text is touched.
bool SectionTextViewPasteboard::readReminder(platform::Pasteboard &from, const QString &type) {
    const std::optional<QVariant> propertyList = from.propertyList(type);
    if (!propertyList || propertyList->metaType().id() != QMetaType::QVariantList)
        return false;
    const QVariantList reminders = propertyList->toList();
    if (reminders.size() != 1 || reminders.first().metaType().id() != QMetaType::QVariantMap)
        return false;
    const auto bound = editor();
    if (!bound || !bound->sectionStyleSheet())
        return false;
    std::optional<CalendarManagerReminder> reminder;
    try {
        reminder = CalendarManagerReminder::withPropertyDictionary(reminders.first().toMap());
    } catch (const std::exception &) {
        // A dictionary that does not describe a reminder is an ordinary failed read, not an error
        // to pass on to the caller.
        return false;
    }
    const InlineMetadata metadata = InlineMetadata::reminder(*reminder, newUUIDString());
    platform::MutableAttributedString icon(bound->sectionStyleSheet()->reminderIcon(*reminder));
    const orvex::StringAttribute attribute = metadata.stringAttributeValue();
    // The metadata covers the whole icon, however many characters it has, so each of them leads
    // back to the reminder.
    icon.addAttribute(attribute.key(), attribute.value(), icon.wholeRange());
    bound->insertReplacingSelection(icon);
    return true;
}

// The link is fully read before the insertion, so a refused dictionary leaves the selection in
// place.
bool SectionTextViewPasteboard::readInternalLink(platform::Pasteboard &from, const QString &type) {
    const std::optional<QVariant> propertyList = from.propertyList(type);
    if (!propertyList || propertyList->metaType().id() != QMetaType::QVariantMap)
        return false;
    const auto bound = editor();
    if (!bound)
        return false;
    // A dictionary from outside that names no link leaves the default link;
    // that is not what was copied.
    InternalLink link;
    if (!link.setPropertyValues(propertyList->toMap()))
        return false;
    bound->insertReplacingSelection(link);
    return true;
}

bool SectionTextViewPasteboard::readURL(platform::Pasteboard &from) {
    const std::optional<QUrl> url = from.url();
    const auto bound = editor();
    // Without a URL, or without an editor or style sheet to draw a link with, the board is tried
    // as plain text.
    if (!url || !bound || !bound->sectionStyleSheet())
        return readStandard(from, Standard::string);
    // The title comes from the first source that is not empty: the URL's own title, the name
    // stored beside it, then a readable form of the address. The link is thus never inserted as an
    // empty string for want of a title.
    QString title = from.urlTitle().value_or(QString());
    if (title.isEmpty())
        title = from.string(PasteboardType::urlName()).value_or(QString());
    if (title.isEmpty())
        title = orvex::uiRepresentation(*url);
    platform::MutableAttributedString link(title);
    // The target is stored fully encoded, whatever form the title shows: a space in the address is
    // kept as %20.
    bound->sectionStyleSheet()->addLink(link, link.wholeRange(), url->toString(QUrl::FullyEncoded));
    bound->insertReplacingSelection(link);
    return true;
}

// Drag and drop.

QStringList SectionTextViewPasteboard::acceptableDragTypes() const {
    // An empty list makes the dragOperation overload below answer none, so a note that is not
    // selected accepts no drop.
    if (!m_host.sectionIsSelected())
        return {};
    return {PasteboardType::sectionText(), PasteboardType::fileAttachment(), PasteboardType::reminder(),
            Standard::pdf,                 Standard::filePromise,            Standard::uriList,
            Standard::mozillaURL,          Standard::rtf,                    Standard::rtfAlternative,
            Standard::html,                Standard::string,                 Standard::plainText};
}

DragOperation SectionTextViewPasteboard::dragOperation(const platform::Pasteboard &board, const QString &proposedType) {
    // Set even when the drop is then refused; cleanUpAfterDragOperation resets it.
    m_dragging = true;
    if (board.hasType(PasteboardType::section()))
        return DragOperation::none;
    // Move is just the answer given during the drag. Whether anything is removed is decided in
    // performDragOperation, where a drop from elsewhere inserts a copy.
    if (proposedType == PasteboardType::fileAttachment() || proposedType == PasteboardType::sectionText())
        return DragOperation::move;
    if (proposedType == PasteboardType::reminder() || proposedType == Standard::mozillaURL)
        return DragOperation::copy;
    if (proposedType == Standard::uriList)
        return m_host.controlKeyIsPressed() ? DragOperation::link : DragOperation::copy;
    if (isImageType(proposedType) || isRichTextType(proposedType) || proposedType == Standard::html ||
        isStringType(proposedType) || proposedType == Standard::filePromise)
        return DragOperation::copy;
    return DragOperation::none;
}

// The first acceptable type that the board carries decides alone. A board with both note text and
// a string answers move, because note text stands first in the list.
DragOperation SectionTextViewPasteboard::dragOperation(const platform::Pasteboard &board) {
    const QStringList acceptable = acceptableDragTypes();
    const QStringList carried = board.types();
    for (const QString &type : acceptable)
        if (carried.contains(type))
            return dragOperation(board, type);
    m_dragging = true;
    return DragOperation::none;
}

// Without this call before the drop, note text dragged within the view is copied and its original
// stays.
void SectionTextViewPasteboard::selectionDragDidBegin() { m_selectionDragInProgress = true; }

// Records the range together with the attachment's identifier, because the text may change before
// the drop and the range alone could then point at something else.
void SectionTextViewPasteboard::fileAttachmentDragDidBegin(platform::Range range) {
    m_fileAttachmentDraggedRange = range;
    // Cleared before the early returns, so the identifier of an earlier drag cannot remain. While
    // it is empty, performDragOperation treats the drop as a copy.
    m_fileAttachmentDraggedIdentifier.clear();
    const auto bound = editor();
    if (!bound || !bound->sectionTextView())
        return;
    const auto textStorage = bound->sectionTextView()->getTextStorage();
    // The range may carry the line break that follows a shown attachment;
    // the attachment is the one at its start.
    if (range.length < 1 || range.end() > textStorage->length())
        return;
    const QString key = rawValue(InlineMetadata::AttributeKey::attachment);
    const auto metadata = InlineMetadata::withStringAttributeValue({key, textStorage->attribute(key, range.location)});
    if (metadata && metadata->attachmentPayload())
        m_fileAttachmentDraggedIdentifier = metadata->attachmentPayload()->identifier();
}

// Finds an attachment by identifier wherever it now stands. The result is the run of its attribute
// and may be shorter than the dragged range, which can include a line break.
std::optional<platform::Range> SectionTextViewPasteboard::attachmentRange(const QString &identifier) const {
    const auto bound = editor();
    if (!bound || !bound->sectionTextView() || identifier.isEmpty())
        return std::nullopt;
    const auto textStorage = bound->sectionTextView()->getTextStorage();
    const QString key = rawValue(InlineMetadata::AttributeKey::attachment);
    std::optional<platform::Range> found;
    textStorage->enumerateAttribute(key, textStorage->wholeRange(), {},
                                    [&](const QVariant &value, platform::Range range, bool &stop) {
                                        const auto metadata = InlineMetadata::withStringAttributeValue({key, value});
                                        if (metadata && metadata->attachmentPayload() &&
                                            metadata->attachmentPayload()->identifier() == identifier) {
                                            found = range;
                                            // The first match ends the search.
                                            stop = true;
                                        }
                                    });
    return found;
}

// Moves by marking the original, inserting the copy and then deleting what is marked. Dragging 3
// characters from 2 to 10 inserts them at 10 and puts the caret at 13; deleting the original
// brings the caret back to 10. The original goes last, so a failed insertion loses no text.
bool SectionTextViewPasteboard::performDragOperation(const DraggingInfo &info) {
    const auto bound = editor();
    if (!bound || !bound->sectionTextView())
        return false;
    SectionTextViewProtocol &view = *bound->sectionTextView();
    const auto textStorage = view.getTextStorage();
    const std::optional<QString> type =
        info.pasteboard.availableType({PasteboardType::sectionText(), PasteboardType::fileAttachment()});
    // Other types can only be copied: the caret goes to the drop point and the board's preferred
    // type is read there.
    if (!type) {
        view.setSelectedRange(platform::Range(std::clamp<qsizetype>(info.insertionIndex, 0, textStorage->length()), 0));
        return readSelection(info.pasteboard);
    }

    // Text leaves this view only when the drag began here, and an attachment
    // only while its recorded range still holds that very attachment; every
    // other drop inserts a copy and removes nothing.
    std::optional<platform::Range> source;
    if (info.fromThisView && *type == PasteboardType::sectionText() && m_selectionDragInProgress) {
        // Has to be taken now, while the selection still is the dragged text; further down it is
        // collapsed to the drop point.
        source = view.selectedRange();
    } else if (info.fromThisView && *type == PasteboardType::fileAttachment() && m_fileAttachmentDraggedRange &&
               !m_fileAttachmentDraggedIdentifier.isEmpty()) {
        const platform::Range range = *m_fileAttachmentDraggedRange;
        const QString key = rawValue(InlineMetadata::AttributeKey::attachment);
        // The identifier is recorded just for a range of at least one character, so once the end
        // fits the text, the start can be read.
        if (range.end() <= textStorage->length()) {
            const auto metadata =
                InlineMetadata::withStringAttributeValue({key, textStorage->attribute(key, range.location)});
            if (metadata && metadata->attachmentPayload() &&
                metadata->attachmentPayload()->identifier() == m_fileAttachmentDraggedIdentifier)
                source = range;
        }
    }
    const qsizetype insertion = std::clamp<qsizetype>(info.insertionIndex, 0, textStorage->length());
    // Both edges are allowed. With 3 characters dragged from 5, a drop at 6 or 7 is refused, while
    // 5 and 8 go through.
    if (source && insertion > source->location && insertion < source->end())
        return false;   // a drop onto the dragged text itself moves nothing

    // A drop whose read failed returns with its mark still in the text. Without this step, that
    // old mark would be deleted along with the new one.
    textStorage->removeAttribute(markedForPostDragRemovalKey, textStorage->wholeRange());
    if (source && source->length != 0) {
        bound->addParagraphEdits(*source);
        // The mark moves with its characters, which the stored range does not: dropping 3
        // characters from 5 at 0 pushes the original to 8, and deleting at 5 would hit the wrong
        // text.
        textStorage->addAttribute(markedForPostDragRemovalKey, true, *source);
    }
    // Collapsing the selection makes the reader insert at the drop point; otherwise it would
    // replace the dragged text, which is still selected.
    view.setSelectedRange(platform::Range(insertion, 0));
    bound->addParagraphEdits(view.selectedRange());
    if (!readSelection(info.pasteboard, *type))
        return false;

    // The ranges are collected first and deleted afterwards, so the text does not change during
    // the enumeration. The mark may come back in several runs.
    std::vector<platform::Range> marked;
    textStorage->enumerateAttribute(markedForPostDragRemovalKey, textStorage->wholeRange(), {},
                                    [&](const QVariant &value, platform::Range range, bool &) {
                                        if (value.isValid())
                                            marked.push_back(range);
                                    });
    // Inserting an attachment redraws the attachments of its paragraph, and
    // with them the mark; the moved one is still known by its identifier
    // (its copy has a new one).
    if (marked.empty() && source && *type == PasteboardType::fileAttachment())
        if (const std::optional<platform::Range> moved = attachmentRange(m_fileAttachmentDraggedIdentifier))
            marked.push_back(*moved);
    // From the end, so that each removal leaves the earlier ranges in place.
    for (auto run = marked.rbegin(); run != marked.rend(); ++run) {
        bound->addParagraphEdits(*run);
        const platform::Range selection = view.selectedRange();
        textStorage->deleteCharacters(*run);
        // A caret at or after the removed run moves back by its length, so it stays behind the
        // same character. A caret before the run needs no change.
        if (selection.location >= run->end())
            view.setSelectedRange(platform::Range(selection.location - run->length, selection.length));
    }
    return true;
}

// Has to follow a drop that failed as well as one that worked: a selection flag or attachment
// range left behind would let a later drop remove text as if it were a move. The refresh comes
// after the state is cleared.
void SectionTextViewPasteboard::cleanUpAfterDragOperation() {
    m_dragging = false;
    m_selectionDragInProgress = false;
    m_fileAttachmentDraggedRange.reset();
    m_fileAttachmentDraggedIdentifier.clear();
    refreshAndReportEdit();
}

// Services.

bool SectionTextViewPasteboard::isValidRequestor(const std::optional<QString> &sendType,
                                                 const std::optional<QString> &returnType) const {
    // A type the view can read is enough for a request that returns something; no selection is
    // needed, since the result can go in at the caret.
    if (returnType && readablePasteboardTypes().contains(*returnType))
        return true;
    // A request whose return type cannot be read is refused, even if the view could supply what it
    // sends.
    if (!sendType || returnType)
        return false;
    const auto bound = editor();
    // A request that just sends needs a type the view writes and a selection to take it from.
    return writablePasteboardTypes().contains(*sendType) && bound && bound->sectionTextView() &&
           bound->sectionTextView()->selectedRange().length != 0;
}

} // namespace ondrix
