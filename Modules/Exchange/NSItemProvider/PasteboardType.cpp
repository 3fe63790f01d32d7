/*
 * Defines the accessors for the pasteboard type texts, all produced by one macro that is undefined
 * again at the end.
 */
#include "NSItemProvider/PasteboardType.h"


namespace ondrix::PasteboardType {

// The static inside each function is built on the first call, which C++ makes thread-safe, so no
// caller depends on the initialisation order of other files. `text` has to be a literal, as
// `QStringLiteral` requires.
#define ONDRIX_PASTEBOARD_TYPE(member, text)                                                                          \
    const QString &member() {                                                                                         \
        static const QString type = QStringLiteral(text);                                                             \
        return type;                                                                                                  \
    }

// The texts are written out because they do not always follow the member's spelling: `sectionText`
// ends in "sectiontext", and `urlName` is a "public." type.
ONDRIX_PASTEBOARD_TYPE(document, "com.tarvelo.ondrix.document")
ONDRIX_PASTEBOARD_TYPE(section, "com.tarvelo.ondrix.section")
ONDRIX_PASTEBOARD_TYPE(paragraph, "com.tarvelo.ondrix.paragraph")
ONDRIX_PASTEBOARD_TYPE(smartOverview, "com.tarvelo.ondrix.smartOverview")
ONDRIX_PASTEBOARD_TYPE(sidebarItem, "com.tarvelo.ondrix.sidebarItem")
ONDRIX_PASTEBOARD_TYPE(day, "com.tarvelo.ondrix.day")
ONDRIX_PASTEBOARD_TYPE(event, "com.tarvelo.ondrix.event")
ONDRIX_PASTEBOARD_TYPE(reminder, "com.tarvelo.ondrix.reminder")
ONDRIX_PASTEBOARD_TYPE(sectionText, "com.tarvelo.ondrix.sectiontext")
ONDRIX_PASTEBOARD_TYPE(fileAttachment, "com.tarvelo.ondrix.fileAttachment")
ONDRIX_PASTEBOARD_TYPE(internalLink, "com.tarvelo.ondrix.internallink")
ONDRIX_PASTEBOARD_TYPE(urlName, "public.url-name")
ONDRIX_PASTEBOARD_TYPE(tableCells, "com.tarvelo.ondrix.tableCells")
ONDRIX_PASTEBOARD_TYPE(platformIndependentFileURL, "public.file-url")
ONDRIX_PASTEBOARD_TYPE(platformIndependentURL, "public.url")

#undef ONDRIX_PASTEBOARD_TYPE

} // namespace ondrix::PasteboardType
