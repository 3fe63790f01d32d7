/*
 * Supplies the shared identifier constants and the steps from a file URL to an identifier and from
 * an identifier to a file extension. An identifier is no more than its text, so what the macro
 * below is given decides equality and hashing. Type questions go to the URL helper and the shared
 * registry, and only the constants are kept here.
 */
#include "NSItemProvider/UniformTypeIdentifier.h"

#include <QUrl>
#include "OrvexFoundation/FileSystem/URLRepresentation.h"
#include "Platform/TypeIdentifiers/TypeIdentifierRegistry.h"

namespace ondrix {

std::optional<UniformTypeIdentifier> UniformTypeIdentifier::forURL(const QUrl &url) {
    // An unknown type stays none instead of turning into a general identifier such as
    // "public.data"; the caller chooses any fallback.
    if (std::optional<QString> type = orvex::utiString(url))
        return UniformTypeIdentifier(*type);
    return std::nullopt;
}

std::optional<QString> UniformTypeIdentifier::fileExtension() const {
    return platform::TypeIdentifierRegistry::shared().preferredFilenameExtension(m_utiString);
}

// Defines one accessor for each use. The function-local static is built on the first call, which
// C++ makes thread-safe, so other static initialisers can call it whatever the order of files.
// Callers share the one object through the returned reference. The text must be a literal because
// QStringLiteral takes nothing else.
#define ONDRIX_TYPE_IDENTIFIER(member, text)                                                                          \
    const UniformTypeIdentifier &UniformTypeIdentifier::member() {                                                    \
        static const UniformTypeIdentifier identifier{QStringLiteral(text)};                                          \
        return identifier;                                                                                            \
    }

// Each member needs its declaration in the class as well. Changing a letter, or only its case,
// makes a different identifier that no longer matches content offered under the old text.
ONDRIX_TYPE_IDENTIFIER(ondrixDocument, "com.tarvelo.ondrix.document")
ONDRIX_TYPE_IDENTIFIER(ondrixSection, "com.tarvelo.ondrix.section")
ONDRIX_TYPE_IDENTIFIER(ondrixParagraph, "com.tarvelo.ondrix.paragraph")
ONDRIX_TYPE_IDENTIFIER(ondrixSmartOverview, "com.tarvelo.ondrix.smartOverview")
ONDRIX_TYPE_IDENTIFIER(ondrixSidebarItem, "com.tarvelo.ondrix.sidebarItem")
ONDRIX_TYPE_IDENTIFIER(ondrixDay, "com.tarvelo.ondrix.day")
ONDRIX_TYPE_IDENTIFIER(ondrixEvent, "com.tarvelo.ondrix.event")
ONDRIX_TYPE_IDENTIFIER(ondrixReminder, "com.tarvelo.ondrix.reminder")
ONDRIX_TYPE_IDENTIFIER(ondrixSectionText, "com.tarvelo.ondrix.sectiontext")
ONDRIX_TYPE_IDENTIFIER(ondrixFileAttachment, "com.tarvelo.ondrix.fileAttachment")
ONDRIX_TYPE_IDENTIFIER(ondrixInternalLink, "com.tarvelo.ondrix.internallink")
ONDRIX_TYPE_IDENTIFIER(ondrixTableCells, "com.tarvelo.ondrix.tableCells")

ONDRIX_TYPE_IDENTIFIER(url, "public.url")
ONDRIX_TYPE_IDENTIFIER(urlName, "public.url-name")
ONDRIX_TYPE_IDENTIFIER(plainText, "public.plain-text")
ONDRIX_TYPE_IDENTIFIER(utf8, "public.utf8-plain-text")
ONDRIX_TYPE_IDENTIFIER(richText, "public.rtf")
ONDRIX_TYPE_IDENTIFIER(richTextWithAttachments, "com.apple.flat-rtfd")
ONDRIX_TYPE_IDENTIFIER(html, "public.html")
ONDRIX_TYPE_IDENTIFIER(markdown, "net.daringfireball.markdown")
ONDRIX_TYPE_IDENTIFIER(javascript, "com.netscape.javascript-source")
ONDRIX_TYPE_IDENTIFIER(image, "public.image")
ONDRIX_TYPE_IDENTIFIER(item, "public.item")
ONDRIX_TYPE_IDENTIFIER(data, "public.data")
ONDRIX_TYPE_IDENTIFIER(emailMessage, "public.email-message")

#undef ONDRIX_TYPE_IDENTIFIER

QStringList utiStrings(const QList<UniformTypeIdentifier> &identifiers) {
    QStringList strings;
    // Duplicates are kept, so positions match those of the input list.
    strings.reserve(identifiers.size());
    for (const UniformTypeIdentifier &identifier : identifiers)
        strings.append(identifier.utiString());
    return strings;
}

} // namespace ondrix
