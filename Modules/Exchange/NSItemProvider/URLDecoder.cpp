/*
 * Asks the provider for a URL and turns it into file-backed data for a readable regular local
 * file, or else into a link with an optional label. A link may need a second load for its text,
 * which deliverLink starts from within the first callback. Each path ends in one deliver() or one
 * next() on the session, which the callbacks hold by value.
 */
#include "NSItemProvider/URLDecoder.h"

#include "NSItemProvider/DecodedData.h"
#include "NSItemProvider/DecodedURL.h"
#include "NSItemProvider/NSItemProviderDecodeSession.h"
#include "NSItemProvider/SharedFiles.h"
#include "OrvexFoundation/FileSystem/URLRepresentation.h"

namespace ondrix {

namespace {

// The type found from the URL wins, then the first registered type the provider confirms, then
// "public.data", so the file data has a type in each case.
QString typeOfFile(const QUrl &url, const platform::ItemProvider &provider) {
    if (std::optional<QString> type = orvex::utiString(url))
        return *type;
    for (const QString &registered : provider.registeredTypeIdentifiers()) {
        if (provider.hasItemConformingToTypeIdentifier(registered))
            return registered;
    }
    return QStringLiteral("public.data");
}

// The text is optional: if the provider has none or loading it fails, the link is still delivered,
// only without a label.
void deliverLink(const NSItemProviderDecodeSessionPtr &session, const QUrl &url) {
    const platform::ItemProviderPtr &provider = session->provider();
    if (!provider->canLoadObject(platform::ItemProviderObjectClass::string)) {
        session->deliver(std::make_shared<DecodedURL>(url, std::nullopt));
        return;
    }
    provider->loadObject(platform::ItemProviderObjectClass::string,
                         [session, url](platform::ProvidedItem object, platform::ErrorPointer error) {
                             std::optional<QString> label;
                             const QString *string = std::get_if<QString>(&object);
                             // The comparison uses the fully encoded form: text that spells a path
                             // as "a%20b", like the URL itself, adds no label, while the same text
                             // with "a b" becomes one.
                             if (string && !error && *string != url.toString(QUrl::FullyEncoded))
                                 label = *string;
                             session->deliver(std::make_shared<DecodedURL>(url, label));
                         });
}

} // namespace

void URLDecoder::decode(const NSItemProviderDecodeSessionPtr &session) const {
    const platform::ItemProviderPtr &provider = session->provider();
    if (!provider->canLoadObject(platform::ItemProviderObjectClass::url)) {
        session->next();
        return;
    }
    provider->loadObject(platform::ItemProviderObjectClass::url,
                         [session](platform::ProvidedItem object, platform::ErrorPointer error) {
                             const QUrl *url = std::get_if<QUrl>(&object);
                             if (!url || error) {
                                 session->next();
                                 return;
                             }
                             // A shared file stays where it is until it is
                             // stored: it may be far larger than memory.
                             if (url->isLocalFile()) {
                                 // A folder or a missing or unreadable file gives none here and
                                 // goes on to deliverLink as a file URL.
                                 if (std::optional<QString> path = pathOfRegularFile(*url)) {
                                     session->deliver(DecodedData::inFile(*path, typeOfFile(*url, *session->provider()),
                                                                          lastPathComponentDeletingExtension(*url)));
                                     return;
                                 }
                             }
                             deliverLink(session, *url);
                         });
}

} // namespace ondrix
