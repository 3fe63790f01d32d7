// Note-service exports from arbitrary bytes, read in small chunks so that
// every event can fall across a chunk boundary: reading must never crash,
// hang or read outside the data, a resumed reading must keep moving
// forward, and every note it makes has its paragraphs in order.
#include <QBuffer>
#include <cstdint>
#include "FuzzSupport.h"
#include "ImportExport/Evernote/ENEXState.h"
#include "ImportExport/Evernote/ENEXStreamReader.h"
#include "ImportExport/Evernote/EvernoteSectionConverter.h"
#include "ImportExport/ImportError.h"
#include "Models/Paragraph.h"
#include "Models/Section.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzzsupport::quietLogs();
    QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    int notes = 0;
    try {
        (void)ondrix::ENEXStreamReader::read(buffer, [&](ondrix::ENEXNote &&note) {
            if (!note.content)
                fuzzsupport::fail("an accepted note has no content");
            ++notes;
        }, 13);
    } catch (const ondrix::ImportError &) {
        return 0;
    }
    if (notes > int(size))
        fuzzsupport::fail("more notes than bytes");
    try {
        ondrix::EvernoteSectionConverter converter;
        for (const ondrix::Section &section : converter.sections(bytes)) {
            float expected = 0;
            for (const ondrix::Paragraph &paragraph : section.paragraphs()) {
                if (paragraph.priority() != expected)
                    fuzzsupport::fail("the paragraphs' priorities do not follow their order");
                expected += 1;
            }
        }
    } catch (const ondrix::ImportError &) {
    }
    return 0;
}
