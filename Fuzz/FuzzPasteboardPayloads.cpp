// What other programs put on a pasteboard, from arbitrary bytes: the
// note-text payload, the file-attachment archive and URL lists never crash
// their readers, and whatever is read writes back and reads the same.
#include <QByteArray>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include "Models/Section.h"
#include "OndrixMacEditor/TextEditor/PasteboardFileAttachment.h"
#include "OndrixMacEditor/TextEditor/SectionTextPasteboardPayload.h"
#include "Support/Platform/MemoryPasteboard.h"
#include "Platform/Values/PropertyList.h"

namespace {

[[noreturn]] void failure(const char *what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

void checkSectionText(const QByteArray &bytes) {
    platform::MemoryPasteboard board;
    board.setData(bytes, QStringLiteral("com.tarvelo.ondrix.sectiontext"));
    const std::optional<QVariant> propertyList = board.propertyList(QStringLiteral("com.tarvelo.ondrix.sectiontext"));
    if (!propertyList)
        return;
    const std::optional<QVariantMap> dictionary = ondrix::SectionTextPasteboardPayload::sectionDictionary(*propertyList);
    if (!dictionary)
        return;
    try {
        (void)ondrix::Section::withPropertyDictionary(*dictionary);
    } catch (const std::exception &) {
        // Refused: the reader answers false.
    }
}

void checkFileAttachment(const QByteArray &bytes) {
    const auto attachment = ondrix::PasteboardFileAttachment::unarchived(bytes);
    if (!attachment)
        return;
    const auto again = ondrix::PasteboardFileAttachment::unarchived(attachment->archivedData());
    if (!again)
        failure("an attachment read could not be read back from its own archive");
    if (again->fileURL() != attachment->fileURL() || !(again->attachmentInfo() == attachment->attachmentInfo()))
        failure("an attachment changed through its own archive");
    if (!again->fileURL().isLocalFile())
        failure("an attachment was read with a file that is not local");
}

void checkURLs(const QByteArray &bytes) {
    platform::MemoryPasteboard board;
    board.setData(bytes, platform::StandardPasteboardType::uriList);
    board.setData(bytes, platform::StandardPasteboardType::mozillaURL);
    const QList<QUrl> urls = board.urls();
    for (const QUrl &url : urls)
        if (!url.isValid() || url.isRelative())
            failure("a URL list gave an invalid or relative URL");
    (void)board.url();
    (void)board.urlTitle();
    platform::MemoryPasteboard written;
    written.setURLs(urls);
    if (written.urls() != urls) {
        for (const QUrl &url : urls)
            std::fprintf(stderr, "%s\n", url.toEncoded().constData());
        failure("a URL list changed when written again");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    checkSectionText(bytes);
    checkFileAttachment(bytes);
    checkURLs(bytes);
    return 0;
}
