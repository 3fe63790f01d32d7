// Templates from arbitrary JSON: reading either fails with JsonError or gives
// a template that equals itself read back from its property dictionary, and
// making every project and note it describes, with their follow-up notes,
// never fails.
#include <QByteArray>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include "FuzzSupport.h"
#include "LibraryManager/Models/SettingsParts/Template.h"
#include "Models/Document.h"
#include "Models/Section.h"
#include "Platform/Values/JsonError.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzzsupport::quietLogs();
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    std::optional<ondrix::Template> read;
    try {
        read = ondrix::Template::withJSON(bytes, std::nullopt, std::nullopt);
    } catch (const platform::JsonError &) {
        return 0;
    }
    if (!(ondrix::Template::withPropertyDictionary(read->propertyDictionary()) == *read)) {
        std::fprintf(stderr, "template differs from its dictionary: %s\n", qPrintable(read->description()));
        std::abort();
    }
    QStringList identifiers{read->identifier()};
    if (const std::optional<QVariantMap> descriptions = read->descriptions())
        identifiers += descriptions->keys();
    for (const QString &identifier : std::as_const(identifiers)) {
        (void)read->makeDocument(identifier, ondrix::DocumentParts::all);
        if (const std::optional<ondrix::Section> section = read->makeSection(identifier, ondrix::DocumentParts::all))
            (void)read->nextSections(*section, ondrix::DocumentParts::all);
    }
    return 0;
}
