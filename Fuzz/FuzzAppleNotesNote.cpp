// The HTML body of a note of the notes application from arbitrary bytes:
// converting must never crash or hang, one converter must serve note after
// note, and the same body must give the same note whatever came before it.
#include <cstdint>
#include "FuzzSupport.h"
#include "ImportExport/AppleNotes/AppleNotesSectionConverter.h"
#include "Models/Paragraph.h"
#include "Models/Section.h"

namespace {

QStringList appleNotesFuzzSummary(const ondrix::Section &section) {
    QStringList lines;
    for (const ondrix::Paragraph &paragraph : section.paragraphs())
        lines.append(paragraph.paragraphStyle().stringAttributeValue().key() + QString::number(paragraph.paragraphStyle().indentationLevel().value_or(0)) + paragraph.contentText().string());
    return lines;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzzsupport::quietLogs();
    const QString html = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    static ondrix::AppleNotesSectionConverter shared;
    const QStringList afterOthers = appleNotesFuzzSummary(shared.convert(html));
    ondrix::AppleNotesSectionConverter fresh;
    if (appleNotesFuzzSummary(fresh.convert(html)) != afterOthers)
        fuzzsupport::fail("a note depends on the note converted before it");
    return 0;
}
