// Files, images and PDF documents from a pasteboard become file attachments
// of the note; file URLs dropped with Control held become links.
#include "OndrixMacEditor/TextEditor/SectionTextViewPasteboard.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include "Controllers/SectionList/SectionController.h"
#include "LibraryManager/Components/BucketManager/Store.h"
#include "LibraryManager/Preferences/PreferenceKey.h"
#include "LibraryManager/Preferences/Preferences.h"
#include "OrvexFoundation/FileSystem/URLRepresentation.h"
#include "OrvexFoundation/Logging/Logger.h"
#include "Platform/Pasteboard/FilePromiseReceiver.h"
#include "Platform/Pasteboard/Pasteboard.h"
#include "Platform/Values/AttributedString.h"
#include "OndrixMacEditor/TextEditor/SectionTextViewPasteboardHost.h"
#include "Editing/SectionTextViewEditor.h"
#include "Editing/SectionTextViewProtocol.h"
#include "Editing/Insertion/AttachmentInsertion.h"
#include "TextTransformation/StyleSheets/SectionStyleSheet.h"

namespace ondrix {

namespace {

/// Writes the bytes as a new file of that name in a private folder made for
/// this one read (mode 0700, removed with `folder`): no other user can
/// place or swap the file, and two reads never share it. None when it cannot
/// be written whole.
std::optional<QString> writeTemporaryPasteboardFile(const QTemporaryDir &folder, const QString &name,
                                                    const QByteArray &bytes) {
    if (!folder.isValid())
        return std::nullopt;
    const QString path = folder.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) || file.write(bytes) != bytes.size() || !file.flush())
        return std::nullopt;
    file.close();
    return path;
}

bool isIntegerKind(const QVariant &value) {
    switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: return true;
    default: return false;
    }
}

} // namespace

Attachment::DisplayStyle SectionTextViewPasteboard::preferredAttachmentDisplayStyle() {
    const QVariant stored = Preferences::value(PreferenceKey(QStringLiteral("attachmentDisplayStyle"), true));
    if (isIntegerKind(stored)) {
        switch (stored.toLongLong()) {
        case 0: return Attachment::DisplayStyle::fullWidth;
        case 1: return Attachment::DisplayStyle::thumbnail;
        case 2: return Attachment::DisplayStyle::thumbnailWithDetails;
        case 3: return Attachment::DisplayStyle::inline_;
        default: break;
        }
    }
    return Attachment::DisplayStyle::thumbnailWithDetails;
}

Attachment::DisplaySize SectionTextViewPasteboard::preferredAttachmentDisplaySize() {
    const QVariant stored = Preferences::value(PreferenceKey(QStringLiteral("attachmentDisplaySize"), true));
    const int kind = stored.metaType().id();
    if (isIntegerKind(stored) || kind == QMetaType::Double || kind == QMetaType::Float) {
        const double size = stored.toDouble();
        if (size == 0.25)
            return Attachment::DisplaySize::tiny;
        if (size == 0.5)
            return Attachment::DisplaySize::small;
        if (size == 0.75)
            return Attachment::DisplaySize::medium;
    }
    return Attachment::DisplaySize::large;
}

void SectionTextViewPasteboard::insertReplacingSelectionPlacingCaretAfter(const platform::AttributedString &text) {
    const auto bound = editor();
    if (!bound || !bound->sectionTextView())
        return;
    SectionTextViewProtocol &view = *bound->sectionTextView();
    const platform::Range selection = view.selectedRange();
    const qsizetype lengthBefore = view.getTextStorage()->length();
    bound->insertReplacingSelection(text);
    // The editor keeps the selection where it was; the next of several
    // insertions belongs after this one, as a typed text would be.
    const qsizetype grown = view.getTextStorage()->length() - lengthBefore;
    view.setSelectedRange(platform::Range(
        std::clamp<qsizetype>(selection.location + selection.length + grown, 0, view.getTextStorage()->length()), 0));
}

bool SectionTextViewPasteboard::needsLargeAttachmentConfirmation(const QString &filePath) {
    const QFileInfo file(filePath);
    return file.exists() && file.size() > largeAttachmentByteCount;
}

bool SectionTextViewPasteboard::confirmLargeAttachment(const QString &filePath) {
    return !needsLargeAttachmentConfirmation(filePath) || m_host.confirmLargeAttachment(filePath);
}

bool SectionTextViewPasteboard::replaceSelectionWithFile(const QString &filePath) {
    const auto bound = editor();
    const auto controller = sectionController();
    if (!bound || !controller || !bound->sectionTextView())
        return false;
    const std::shared_ptr<Store> store = controller->storeForBlobImport();
    const platform::AttributedString attachment =
        attributedStringForInsertingFile(filePath, preferredAttachmentDisplayStyle(),
                                         preferredAttachmentDisplaySize(), store.get(),
                                         bound->sectionTextView()->typingAttributes());
    // The file could not be stored: an attachment without it would be broken.
    if (attachment.isEmpty())
        return false;
    insertReplacingSelectionPlacingCaretAfter(attachment);
    return true;
}

bool SectionTextViewPasteboard::readImage(platform::Pasteboard &from, const QString &type) {
    const std::optional<QByteArray> data = from.data(type);
    QImage image;
    if (!data || !image.loadFromData(*data))
        return readStandard(from, type);
    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG"))
        return false;
    const QTemporaryDir folder;
    const std::optional<QString> path = writeTemporaryPasteboardFile(folder, QStringLiteral("Image.png"), png);
    if (!path || !confirmLargeAttachment(*path))
        return false;
    return replaceSelectionWithFile(*path);
}

bool SectionTextViewPasteboard::readPDF(platform::Pasteboard &from, const QString &type) {
    const std::optional<QByteArray> data = from.data(type);
    if (!data) {
        orvex::Log().error([] { return QStringLiteral("Failed to obtain data for pasteboard type PDF"); });
        return false;
    }
    const QTemporaryDir folder;
    const std::optional<QString> path = writeTemporaryPasteboardFile(folder, QStringLiteral("Scan.pdf"), *data);
    if (!path || !confirmLargeAttachment(*path))
        return false;
    return replaceSelectionWithFile(*path);
}

bool SectionTextViewPasteboard::readFileURLs(platform::Pasteboard &from) {
    const QList<QUrl> urls = from.urls();
    if (urls.isEmpty())
        return false;
    const auto bound = editor();
    if (!bound)
        return false;
    if (m_host.controlKeyIsPressed()) {
        if (!bound->sectionStyleSheet())
            return false;
        for (qsizetype index = 0; index < urls.size(); ++index) {
            const QUrl &url = urls.at(index);
            platform::MutableAttributedString link(orvex::uiRepresentation(url) +
                                                   (index + 1 < urls.size() ? QStringLiteral(" ") : QString()));
            bound->sectionStyleSheet()->addLink(link, link.wholeRange(), url.toString(QUrl::FullyEncoded));
            insertReplacingSelectionPlacingCaretAfter(link);
        }
        return true;
    }
    if (urls.size() >= manyAttachmentsCount && !m_host.confirmManyAttachments(urls.size()))
        return false;
    for (const QUrl &url : urls) {
        if (!url.isLocalFile())
            continue;
        const QString path = url.toLocalFile();
        if (!confirmLargeAttachment(path))
            continue;
        replaceSelectionWithFile(path);
    }
    return true;
}

bool SectionTextViewPasteboard::acceptsFilePromises(const platform::Pasteboard &from) {
    return (from.name() == platform::Pasteboard::generalName || from.name() == platform::Pasteboard::dragName) &&
           !from.hasType(QStringLiteral("com.apple.mail.PasteboardTypeMessageTransfer"));
}

bool SectionTextViewPasteboard::readFilePromises(platform::Pasteboard &from) {
    if (!acceptsFilePromises(from))
        return false;
    auto folder = std::make_shared<QTemporaryDir>();
    if (!folder->isValid()) {
        orvex::Log().error([] { return QStringLiteral("Failed to create temp diretory for file promise"); });
        return false;
    }
    const QList<std::shared_ptr<platform::FilePromiseReceiver>> receivers = from.filePromiseReceivers();
    qsizetype promised = 0;
    for (const auto &receiver : receivers)
        promised += receiver ? std::max<qsizetype>(0, receiver->promisedFileCount()) : 0;
    if (promised == 0)
        return false;
    m_filePromiseReceivers = receivers;
    // Shared by the reader calls of this read: the folder goes with the last file.
    auto reported = std::make_shared<qsizetype>(0);
    const std::weak_ptr<int> alive = m_lifetime;
    for (const auto &receiver : receivers) {
        if (!receiver)
            continue;
        receiver->receivePromisedFiles(folder->path(), [this, alive, folder, reported, promised](
                                                           const QString &filePath,
                                                           const std::optional<QString> &error) {
            if (error)
                orvex::Log().error([&] { return QStringLiteral("Error reading promised file: ") + *error; });
            else if (!alive.expired())
                replaceSelectionWithFile(filePath);
            if (++*reported == promised)
                folder->remove();
        });
    }
    return true;
}

} // namespace ondrix
