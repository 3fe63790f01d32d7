/*
 * Parses a byte array with libxml2 and passes elements, text and character data on to a
 * ParserAdaptorClient. Each parse makes a new Reader, which sets up the callback table, feeds all
 * bytes to a push parser in one call and frees everything before it returns. The callbacks are
 * static C functions that find their Reader through the parser context's _private field. Entity
 * look-ups go to an XMLEntityResolver that lives for one document.
 */
#include "ImportExport/Markup/XMLAdaptor.h"
#include "ImportExport/Markup/XmlLibraryLoader.h"
#include <climits>
#include <cstring>
#include <optional>
#include "ImportExport/Markup/XMLEntityResolver.h"

namespace ondrix {

// libxml2 hands over character data in pieces; each piece is forwarded as it
// comes. Entities declared in the document are not substituted (no NOENT), so
// an external entity is never opened, and the external subset is never loaded
// (no DTDLOAD). Text nodes of any size are read (HUGE); the entity resolver
// keeps the bounds on expansion that HUGE lifts.
class XMLAdaptor::Reader {
public:
    explicit Reader(ParserAdaptorClient &client) : m_client(client) {}

    // Returns without any event when the data is longer than an int can count, since libxml2 takes
    // its length as int, or when no parser context can be made. The client then can't tell this
    // from a document without content.
    void parse(const QByteArray &data) {
        if (data.size() > INT_MAX)
            return;
        xmlSAXHandler handler;
        std::memset(&handler, 0, sizeof handler);
        // Fills in the SAX2 defaults and the version mark without which libxml2 ignores the
        // namespace-aware element callbacks. It has to come before the assignments below, which it
        // would otherwise overwrite.
        xmlLibrary().xmlSAXVersion(&handler, 2);
        handler.startElementNs = &Reader::startElement;
        handler.endElementNs = &Reader::endElement;
        handler.characters = &Reader::characters;
        handler.cdataBlock = &Reader::cdataBlock;
        handler.getEntity = &Reader::getEntity;
        // No tree is built: declarations go to the default handlers (which
        // keep them in the parser's own document) but nothing else does.
        handler.startElement = nullptr;
        handler.endElement = nullptr;
        handler.reference = nullptr;
        // White space that libxml2 considers ignorable is still reported as text, so blanks
        // between elements reach the client.
        handler.ignorableWhitespace = &Reader::characters;
        handler.processingInstruction = nullptr;
        handler.comment = nullptr;
        handler.warning = &Reader::ignoreMessage;
        handler.error = &Reader::ignoreMessage;
        handler.serror = &Reader::ignoreStructuredError;

        // With no user data given, libxml2 passes the parser context itself to the callbacks,
        // which is what reader() and getEntity() cast their argument to.
        xmlParserCtxtPtr context = xmlLibrary().xmlCreatePushParserCtxt(&handler, nullptr, nullptr, 0, nullptr);
        if (!context)
            return;
        // Must be set before the first chunk is parsed, as each forwarding callback reads it.
        // Contexts that libxml2 makes for an entity's text take over the same pointer.
        context->_private = this;
        m_context = context;
        // The budget is ten times the input plus 1 MiB: a document of 1,000 bytes may expand to
        // 10,000 + 1,048,576 = 1,058,576 bytes. The fixed part lets short documents use entities
        // freely.
        m_entities.emplace(qint64(data.size()) * 10 + 1024 * 1024);
        xmlLibrary().xmlCtxtUseOptions(context, XMLEntityResolver::parseOptions());
        xmlLibrary().xmlParseChunk(context, data.constData(), int(data.size()), 1);
        // Freeing the context doesn't free its document, which the default declaration handlers
        // may have created, so it is released separately.
        if (context->myDoc)
            xmlLibrary().xmlFreeDoc(context->myDoc);
        context->myDoc = nullptr;
        xmlLibrary().xmlFreeParserCtxt(context);
        m_context = nullptr;
        // The character entities handed to libxml2 are owned by the resolver, so it goes only
        // after the context is gone.
        m_entities.reset();
    }

private:
    static Reader &reader(void *context) {
        return *static_cast<Reader *>(static_cast<xmlParserCtxtPtr>(context)->_private);
    }
    static QString text(const xmlChar *characters, int length) {
        return QString::fromUtf8(reinterpret_cast<const char *>(characters), length);
    }
    static QString qualifiedName(const xmlChar *localName, const xmlChar *prefix) {
        const QString name = QString::fromUtf8(reinterpret_cast<const char *>(localName));
        if (!prefix)
            return name;
        return QString::fromUtf8(reinterpret_cast<const char *>(prefix)) + QLatin1Char(':') + name;
    }

    static void startElement(void *context, const xmlChar *localName, const xmlChar *prefix, const xmlChar *,
                             int namespaceCount, const xmlChar **namespaces, int attributeCount, int,
                             const xmlChar **attributes) {
        MarkupAttributes result;
        // Namespaces come as pairs of prefix and URI, apart from the attributes. They are put back
        // under their written names: the prefix en becomes xmlns:en, and the default namespace,
        // which has a null prefix, becomes xmlns.
        for (int index = 0; index < namespaceCount; ++index) {
            const xmlChar *namespacePrefix = namespaces[2 * index];
            const xmlChar *uri = namespaces[2 * index + 1];
            result.insert(namespacePrefix ? qualifiedName(namespacePrefix, reinterpret_cast<const xmlChar *>("xmlns"))
                                          : QStringLiteral("xmlns"),
                          uri ? QString::fromUtf8(reinterpret_cast<const char *>(uri)) : QString());
        }
        for (int index = 0; index < attributeCount; ++index) {
            // Each attribute takes five pointers: local name, prefix, URI, start of the value and
            // its end. The value isn't null-terminated, so its length is the distance between the
            // last two.
            const xmlChar **attribute = attributes + 5 * index;
            const QString value = text(attribute[3], int(attribute[4] - attribute[3]));
            // Without entity substitution libxml2 keeps an ampersand of an
            // attribute value as its character reference.
            result.insert(qualifiedName(attribute[0], attribute[1]),
                          QString(value).replace(QStringLiteral("&#38;"), QStringLiteral("&")));
        }
        reader(context).m_client.start(qualifiedName(localName, prefix), result);
    }
    static void endElement(void *context, const xmlChar *localName, const xmlChar *prefix, const xmlChar *) {
        reader(context).m_client.end(qualifiedName(localName, prefix));
    }
    static void characters(void *context, const xmlChar *characters, int length) {
        reader(context).m_client.add(text(characters, length));
    }
    // The bytes are copied, as libxml2's buffer is only valid during the callback. They go on
    // undecoded, through the QByteArray overload of add.
    static void cdataBlock(void *context, const xmlChar *value, int length) {
        reader(context).m_client.add(QByteArray(reinterpret_cast<const char *>(value), length));
    }

    static xmlEntityPtr getEntity(void *context, const xmlChar *name) {
        Reader &self = reader(context);
        return self.m_entities ? self.m_entities->entity(static_cast<xmlParserCtxtPtr>(context), name, self.m_context)
                               : nullptr;
    }

    // These replace the default handlers, which would print to standard error.
    static void ignoreMessage(void *, const char *, ...) {}
    static void ignoreStructuredError(void *, xmlErrorPtr) {}

    ParserAdaptorClient &m_client;
    xmlParserCtxtPtr m_context = nullptr;
    std::optional<XMLEntityResolver> m_entities;
};

XMLAdaptor::~XMLAdaptor() = default;

void XMLAdaptor::parse(const QByteArray &data) {
    Reader(m_core).parse(data);
}

} // namespace ondrix
