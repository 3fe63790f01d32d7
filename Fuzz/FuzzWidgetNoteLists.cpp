// The widget's list files from arbitrary bytes: reading either fails with one
// of the reading errors or gives lists that read back unchanged from what
// they write.
#include <QByteArray>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include "OndrixWidgetKit/Model/WidgetNoteList.h"
#include "OndrixWidgetKit/Model/WidgetNoteListCoding.h"
#include "Platform/Core/Error.h"
#include "Platform/Values/JsonError.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    QList<ondrix::WidgetNoteList> lists;
    try {
        lists = ondrix::decodeWidgetNoteLists(bytes);
    } catch (const platform::Error &) {
        return 0;
    }
    QByteArray written;
    try {
        written = ondrix::encodeWidgetNoteLists(lists);
    } catch (const platform::JsonError &) {
        return 0;  // a number JSON cannot write (an infinity read from an overlong literal)
    }
    if (!(ondrix::decodeWidgetNoteLists(written) == lists)) {
        std::fprintf(stderr, "lists differ after writing: %s\n", written.constData());
        std::abort();
    }
    return 0;
}
