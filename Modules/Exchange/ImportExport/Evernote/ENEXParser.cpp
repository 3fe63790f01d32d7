/*
 * Binds the element names of an export to the classes that handle them. The names title, mime and
 * resource-attributes, which the note and resource elements also read, get no class here.
 */
#include "ImportExport/Evernote/ENEXParser.h"
#include "ImportExport/Evernote/ENEXElements.h"

namespace ondrix {

ENEXParser::ENEXParser() {
    registerElement<ENEXExportElement>({QStringLiteral("en-export")});
    registerElement<ENEXResourceElement>({QStringLiteral("resource")});
    registerElement<ENEXDataElement>({QStringLiteral("data")});
    registerElement<ENEXNoteElement>({QStringLiteral("note")});
    registerElement<ENEXContentElement>({QStringLiteral("content")});
    registerElement<ENEXTagElement>({QStringLiteral("tag")});
}

} // namespace ondrix
