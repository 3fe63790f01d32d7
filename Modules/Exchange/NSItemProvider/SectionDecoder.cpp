/*
 * Reads the provider's note-text data as a JSON dictionary and hands it to the session as a
 * DecodedSection. If the provider has no such type, the load fails or the JSON cannot be read,
 * next() passes the turn on instead. The callback holds the session by value, which keeps it alive
 * until the load answers.
 */
#include "NSItemProvider/SectionDecoder.h"

#include "NSItemProvider/DecodedSection.h"
#include "NSItemProvider/NSItemProviderDecodeSession.h"
#include "NSItemProvider/UniformTypeIdentifier.h"
#include "OrvexFoundation/Logging/Logger.h"
#include "OrvexFoundation/PropertyDictionary/JSONValue.h"

namespace ondrix {

void SectionDecoder::decode(const NSItemProviderDecodeSessionPtr &session) const {
    const QString &type = UniformTypeIdentifier::ondrixSectionText().utiString();
    const platform::ItemProviderPtr &provider = session->provider();
    if (!provider->hasItemConformingToTypeIdentifier(type)) {
        session->next();
        return;
    }
    provider->loadDataRepresentation(type, [session](std::optional<QByteArray> data, platform::ErrorPointer error) {
        QString failure;
        if (data && !error) {
            // A platform::Error thrown while reading the JSON is turned into a log entry and
            // next(), rather than escaping the provider's callback.
            try {
                QVariantMap section = orvex::dictionaryWithJSON(*data);
                session->deliver(std::make_shared<DecodedSection>(std::move(section)));
                return;
            } catch (const platform::Error &readError) {
                failure = readError.description();
            }
        } else {
            failure = error ? error->description() : QStringLiteral("no data");
        }
        orvex::Log().error([&] { return QStringLiteral("Failed to load data: ") + failure; });
        session->next();
    });
}

} // namespace ondrix
