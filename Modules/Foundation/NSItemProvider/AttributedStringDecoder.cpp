#include "NSItemProvider/AttributedStringDecoder.h"

#include "NSItemProvider/AttributedStringReading.h"
#include "NSItemProvider/DecodedString.h"
#include "NSItemProvider/NSItemProviderDecodeSession.h"
#include "NSItemProvider/TextDecoding.h"

namespace ondrix {

namespace {

/// The state one `decode` call shares with its load callbacks. Each load
/// starts only after the previous callback has run, so one callback at a
/// time touches it.
struct AttributedStringDecoding : std::enable_shared_from_this<AttributedStringDecoding> {
    NSItemProviderDecodeSessionPtr session;
    QStringList types;
    qsizetype index = 0;
    bool done = false;

    void step() {
        if (done)
            return;
        if (index < types.size()) {
            const QString type = types.at(index++);
            session->provider()->loadItem(type, [self = shared_from_this()](platform::ProvidedItem item,
                                                                            platform::ErrorPointer) {
                self->handle(item);
                self->step();
            });
            return;
        }
        session->next();
    }

    void handle(const platform::ProvidedItem &item) {
        std::optional<platform::AttributedString> text;
        if (const QByteArray *bytes = std::get_if<QByteArray>(&item)) {
            text = attributedStringFromDocumentData(*bytes);
            if (!text) {
                if (std::optional<QString> plain = utf8Text(*bytes))
                    text = platform::AttributedString(*plain);
            }
        } else if (const QString *string = std::get_if<QString>(&item); string && !string->isEmpty()) {
            text = platform::AttributedString(*string);
        }
        if (text) {
            done = true;
            session->deliver(std::make_shared<DecodedString>(*text));
        }
    }
};

} // namespace

void AttributedStringDecoder::decode(const NSItemProviderDecodeSessionPtr &session) const {
    // A web link that comes with a text is a labelled link, not a text: the
    // link decoder takes it, with the text as the link's label.
    if (session->provider()->registeredTypeIdentifiers().contains(QStringLiteral("public.url"))) {
        session->next();
        return;
    }
    auto decoding = std::make_shared<AttributedStringDecoding>();
    decoding->session = session;
    decoding->types = readableTypeIdentifiersForItemProvider();
    decoding->types.append(QStringLiteral("public.text"));
    decoding->step();
}

} // namespace ondrix
