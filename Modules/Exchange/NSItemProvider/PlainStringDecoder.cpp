/*
 * Loads a provider's plain text and delivers it as a string without formatting. Raw bytes go
 * through `utf8Text`, a ready string is taken as it is, and without a text the session moves on.
 */
#include "NSItemProvider/PlainStringDecoder.h"

#include "NSItemProvider/DecodedString.h"
#include "NSItemProvider/NSItemProviderDecodeSession.h"
#include "NSItemProvider/TextDecoding.h"

namespace ondrix {

void PlainStringDecoder::decode(const NSItemProviderDecodeSessionPtr &session) const {
    session->provider()->loadItem(QStringLiteral("public.plain-text"), [session](platform::ProvidedItem item,
                                                                               platform::ErrorPointer) {
        // Stays unset for an empty string too, so a later decoder gets its turn instead of an
        // empty item being delivered.
        std::optional<QString> text;
        if (const QByteArray *bytes = std::get_if<QByteArray>(&item))
            text = utf8Text(*bytes);
        else if (const QString *string = std::get_if<QString>(&item); string && !string->isEmpty())
            text = *string;
        if (text)
            session->deliver(std::make_shared<DecodedString>(platform::AttributedString(*text)));
        else
            session->next();
    });
}

} // namespace ondrix
