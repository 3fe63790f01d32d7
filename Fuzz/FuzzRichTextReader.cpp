// Rich text from arbitrary bytes, as shared RTF and flattened RTFD arrive:
// the formatted reading must never crash or read past the data, its runs
// must cover the text exactly, and its text must be the plain reading's.
// What the writer makes of a text read reads back as the same text, but for
// the characters RTF has no form for.
#include <QByteArray>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include "Platform/TextStyles/RichTextReader.h"
#include "Platform/TextStyles/RichTextWriter.h"
#include "Platform/Values/AttributedString.h"

namespace {

[[noreturn]] void failure(const char *what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

void check(const QByteArray &bytes) {
    const std::optional<platform::AttributedString> text = platform::attributedStringOfRichTextDocument(bytes);
    const std::optional<QString> plain = platform::plainTextOfRichTextDocument(bytes);
    if (text.has_value() != plain.has_value())
        failure("the formatted and plain readings disagree on whether this is rich text");
    if (!text)
        return;
    if (text->string() != *plain)
        failure("the formatted reading's text differs from the plain reading");
    qsizetype covered = 0;
    for (const platform::AttributeRun &run : text->runs()) {
        if (run.range.location != covered || run.range.length <= 0)
            failure("the runs leave a gap or overlap");
        covered = run.range.end();
    }
    if (covered != text->length())
        failure("the runs do not cover the text");

    QString expected;
    for (const QChar character : text->string()) {
        const char16_t unit = character.unicode();
        if (unit == 0x2029)
            expected += QLatin1Char('\n');
        else if (unit == 0xFFFC || (unit < 0x20 && unit != u'\t' && unit != u'\n'))
            continue;
        else
            expected += character;
    }
    if (platform::plainTextOfRichTextDocument(platform::richTextDocument(*text)) != expected)
        failure("the writer's document of a text reads back as another text");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // An exact copy: the reader must stay inside these bytes.
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    check(bytes);
    // The same bytes as the body of an RTF document and of a flattened
    // package, so that mutations need not find the headers first.
    check(QByteArray("{\\rtf1\\ansi ") + bytes);
    check(QByteArray("rtfd\0\0\0\0", 8) + bytes);
    return 0;
}
