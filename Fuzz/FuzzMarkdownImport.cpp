// Markdown files from arbitrary bytes, as imported files arrive: reading must
// never crash or hang, bytes that are not UTF-8 are refused with the
// conversion error, no note keeps a rule line it was split at, and the notes
// read can always be written out again.
#include <QByteArray>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include "ImportExport/Markdown/MarkdownSectionConverter.h"
#include "ImportExport/SectionConversionError.h"
#include "Models/Paragraph.h"
#include "Models/Section.h"
#include "Platform/Values/AttributedString.h"

namespace {

[[noreturn]] void failure(const char *what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

bool isRule(const QString &text) {
    const QString trimmed = text.trimmed();
    if (trimmed.size() < 3)
        return false;
    for (QChar character : trimmed)
        if (character != QLatin1Char('-'))
            return false;
    return true;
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
    for (const ondrix::Section &note : notes)
        for (const ondrix::Paragraph &paragraph : note.paragraphs())
            if (isRule(paragraph.contentText().string()))
                failure("a note kept the rule line it was split at");
    (void)converter.convert(notes);
    return 0;
}
