#include "NSItemProvider/AttributedStringDecoder.h"

#include "ImportExport/Markup/HTMLSectionConverter.h"
#include "ImportExport/SectionConversionError.h"
#include "Models/Paragraph.h"
#include "Models/Section.h"
#include "NSItemProvider/AttributedStringReading.h"
#include "NSItemProvider/DecodedString.h"
#include "NSItemProvider/NSItemProviderDecodeSession.h"
#include "NSItemProvider/TextDecoding.h"
#include "NSItemProvider/UniformTypeIdentifier.h"

namespace ondrix {

namespace {

/// A web page as the HTML converter reads it: the note it makes, with its
/// text one line per paragraph; none for a page without text or bytes that
/// are no UTF-8.
std::shared_ptr<DecodedString> decodedHTML(const QByteArray &bytes) {
    auto section = std::make_shared<Section>();
    try {
        *section = HTMLSectionConverter().section(bytes);
    } catch (const SectionConversionError &) {
        return nullptr;
    }
    platform::MutableAttributedString text;
    for (const Paragraph &paragraph : section->paragraphs()) {
        if (text.length() > 0)
            text.append(platform::AttributedString(QStringLiteral("\n")));
        text.append(paragraph.contentText());
    }
    if (text.string().trimmed().isEmpty())
        return nullptr;
    return std::make_shared<DecodedString>(text, std::move(section));
}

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
            session->provider()->loadItem(type, [self = shared_from_this(), type](platform::ProvidedItem item,
                                                                                  platform::ErrorPointer) {
                self->handle(item, type == UniformTypeIdentifier::html().utiString());
                self->step();
            });
            return;
        }
        session->next();
    }

    void handle(const platform::ProvidedItem &item, bool isHTML) {
        std::optional<platform::AttributedString> text;
        if (isHTML) {
            // A page is read as the note it makes, never as its source.
            std::shared_ptr<DecodedString> page;
            if (const QByteArray *bytes = std::get_if<QByteArray>(&item))
                page = decodedHTML(*bytes);
            else if (const QString *string = std::get_if<QString>(&item))
                page = decodedHTML(string->toUtf8());
            if (page) {
                done = true;
                session->deliver(page);
            }
            return;
        }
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
    // A web page comes after rich text and before plain text (which a page
    // would also answer with its source).
    decoding->types.insert(decoding->types.indexOf(UniformTypeIdentifier::utf8().utiString()),
                           UniformTypeIdentifier::html().utiString());
    decoding->types.append(QStringLiteral("public.text"));
    decoding->step();
}

} // namespace ondrix
