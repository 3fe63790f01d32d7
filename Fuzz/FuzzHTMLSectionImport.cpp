// HTML and note markup from arbitrary bytes, as pasted pages, shared items
// and note-service exports arrive: reading must never crash, hang or read
// outside the data, and every paragraph it makes has a place in the note.
#include <QByteArray>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include "ImportExport/Markup/HTMLSectionConverter.h"
#include "ImportExport/Markup/MarkupSectionConverter.h"
#include "Models/Paragraph.h"
#include "Models/Section.h"

namespace {

[[noreturn]] void failure(const char *what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

void checkPriorities(const ondrix::Section &section) {
    float expected = 0;
    for (const ondrix::Paragraph &paragraph : section.paragraphs()) {
        if (paragraph.priority() != expected)
            failure("the paragraphs' priorities do not follow their order");
        expected += 1;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    ondrix::HTMLSectionConverter html;
    checkPriorities(html.section(bytes));
    ondrix::EvernoteNoteSectionConverter notes;
    checkPriorities(notes.section(bytes));
    return 0;
}
