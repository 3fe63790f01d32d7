// Markdown files from arbitrary bytes, as imported files arrive: reading must
// never crash or hang, bytes that are not UTF-8 are refused with the
// conversion error, and the notes read can always be written out again. (A
// paragraph may well read "---": a list item, a code line or escaped dashes.)
#include <QByteArray>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include "ImportExport/Markdown/MarkdownSectionConverter.h"
#include "ImportExport/SectionConversionError.h"
#include "Models/Section.h"

namespace {

[[noreturn]] void failure(const char *what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    ondrix::MarkdownSectionConverter converter;
    QList<ondrix::Section> notes;
    try {
        notes = converter.sections(bytes);
    } catch (const ondrix::SectionConversionError &error) {
        if (error.errorCase() != ondrix::SectionConversionError::Case::stringGenerationFailed)
            failure("reading failed with another error than undecodable text");
        return 0;
    }
    (void)converter.convert(notes);
    return 0;
}
