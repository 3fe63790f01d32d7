/*
 * Finds a provider's image by walking a list of image types, with one state object carried from
 * callback to callback. `decode` first loads the file URL if the provider has one, then `advance`
 * takes the types in turn. `tryType` delivers the file itself or loads the item, and `handle`
 * delivers the image it finds there. When the types run out, the session moves on to its next
 * decoder.
 */
#include "NSItemProvider/ImageDecoder.h"

#include "NSItemProvider/DecodedData.h"
#include "NSItemProvider/DecodedImage.h"
#include "NSItemProvider/NSItemProviderDecodeSession.h"
#include "NSItemProvider/SharedFiles.h"
#include "Platform/Images/ImageReading.h"

namespace ondrix {

namespace {

/// The state of one `decode` call, shared by the callbacks it starts. Each
/// step is started only by the callback of the step before, so one step at
/// a time touches it.
struct ImageDecoding : std::enable_shared_from_this<ImageDecoding> {
    NSItemProviderDecodeSessionPtr session;
    QStringList imageTypes;
    // The next type to try. It is stepped before `tryType` runs, so a nested `advance` from there
    // goes on to the following type.
    qsizetype index = 0;
    bool done = false;
    std::optional<QUrl> fileURL;
    std::optional<QString> name;

    void advance() {
        if (done)
            return;
        if (index < imageTypes.size()) {
            tryType(imageTypes.at(index++));
            return;
        }
        session->next();
    }

    void tryType(const QString &type) {
        const platform::ItemProviderPtr &provider = session->provider();
        if (!provider->hasItemConformingToTypeIdentifier(type)) {
            advance();
            return;
        }
        // When the URL leads to no regular file, the provider's own item is loaded below instead.
        if (fileURL) {
            if (std::optional<QString> path = pathOfRegularFile(*fileURL)) {
                // The file is handed on as it is: never decoded and encoded
                // again, and read only when it is stored.
                done = true;
                session->deliver(DecodedData::inFile(*path, type, lastPathComponentDeletingExtension(*fileURL)));
                return;
            }
        }
        // The captured pointer keeps this state alive until the load reports. The error is not
        // consulted: whatever arrives counts only if it yields an image.
        provider->loadItem(type, [self = shared_from_this()](platform::ProvidedItem item, platform::ErrorPointer) {
            self->handle(item);
            if (!self->done)
                self->advance();
        });
    }

    void handle(const platform::ProvidedItem &item) {
        std::optional<platform::Image> image;
        // A null image matches neither branch, so `image` stays empty and the next type gets its
        // turn.
        if (const platform::Image *value = std::get_if<platform::Image>(&item); value && !value->isNull())
            image = *value;
        else if (const QByteArray *data = std::get_if<QByteArray>(&item))
            image = platform::imageWithData(*data);
        if (!image)
            return;
        done = true;
        session->deliver(std::make_shared<DecodedImage>(name, *image));
    }
};

} // namespace

void ImageDecoder::decode(const NSItemProviderDecodeSessionPtr &session) const {
    auto decoding = std::make_shared<ImageDecoding>();
    decoding->session = session;
    decoding->imageTypes = platform::imageTypes();
    decoding->name = session->provider()->suggestedName();
    const platform::ItemProviderPtr &provider = session->provider();
    if (!provider->hasItemConformingToTypeIdentifier(QStringLiteral("public.file-url"))) {
        decoding->advance();
        return;
    }
    provider->loadObject(platform::ItemProviderObjectClass::url,
                         [decoding](platform::ProvidedItem object, platform::ErrorPointer error) {
                             const QUrl *url = std::get_if<QUrl>(&object);
                             // A failed load or a web address leaves `fileURL` empty; the types
                             // are tried either way.
                             if (url && !error && url->isLocalFile())
                                 decoding->fileURL = *url;
                             decoding->advance();
                         });
}

} // namespace ondrix
