#include "ImportExport/Markup/XMLAdaptor.h"
#include <libxml/HTMLparser.h>
#include <libxml/SAX2.h>
#include <libxml/entities.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <climits>
#include <cstring>
#include <map>
#include <string>

namespace ondrix {

// libxml2 hands over character data in pieces; each piece is forwarded as it
// comes. The reader keeps libxml2's defaults otherwise: entities declared in
// the document are not substituted (no NOENT), so an external entity is never
// opened, the external subset is never loaded (no DTDLOAD), and the limits on
// entity amplification and depth apply (no HUGE).
class XMLAdaptor::Reader {
public:
    explicit Reader(ParserAdaptorClient &client) : m_client(client) {}

    void parse(const QByteArray &data) {
        if (data.size() > INT_MAX)
            return;
        xmlSAXHandler handler;
        std::memset(&handler, 0, sizeof handler);
        xmlSAXVersion(&handler, 2);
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
        handler.ignorableWhitespace = &Reader::characters;
        handler.processingInstruction = nullptr;
        handler.comment = nullptr;
        handler.warning = &Reader::ignoreMessage;
        handler.error = &Reader::ignoreMessage;
        handler.serror = &Reader::ignoreStructuredError;

        xmlParserCtxtPtr context = xmlCreatePushParserCtxt(&handler, nullptr, nullptr, 0, nullptr);
        if (!context)
            return;
        context->_private = this;
        m_expansionLimit = qsizetype(data.size()) * 10 + 1024 * 1024;
        xmlCtxtUseOptions(context, XML_PARSE_NONET);
        xmlParseChunk(context, data.constData(), int(data.size()), 1);
        if (context->myDoc)
            xmlFreeDoc(context->myDoc);
        context->myDoc = nullptr;
        xmlFreeParserCtxt(context);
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
        for (int index = 0; index < namespaceCount; ++index) {
            const xmlChar *namespacePrefix = namespaces[2 * index];
            const xmlChar *uri = namespaces[2 * index + 1];
            result.insert(namespacePrefix ? qualifiedName(namespacePrefix, reinterpret_cast<const xmlChar *>("xmlns"))
                                          : QStringLiteral("xmlns"),
                          uri ? QString::fromUtf8(reinterpret_cast<const char *>(uri)) : QString());
        }
        for (int index = 0; index < attributeCount; ++index) {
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
    static void cdataBlock(void *context, const xmlChar *value, int length) {
        reader(context).m_client.add(QByteArray(reinterpret_cast<const char *>(value), length));
    }

    // Entities the document declares itself come first; any other name of
    // the XHTML entity sets is its character, as an XHTML reader with the
    // DTD would give it, instead of being dropped as undeclared.
    static xmlEntityPtr getEntity(void *context, const xmlChar *name) {
        if (xmlEntityPtr declared = xmlSAX2GetEntity(context, name)) {
            // Without substitution libxml2 reads a declared entity's text
            // again at every reference, outside its amplification checks;
            // a document whose references expand far beyond its own size
            // (quadratic blowup, nested expansion) is stopped here.
            Reader &self = reader(context);
            self.m_expandedLength += declared->length;
            if (self.m_expandedLength > self.m_expansionLimit) {
                xmlStopParser(static_cast<xmlParserCtxtPtr>(context));
                return nullptr;
            }
            return declared;
        }
        const htmlEntityDesc *description = htmlEntityLookup(name);
        if (!description)
            return nullptr;
        return reader(context).characterEntity(name, description->value);
    }

    xmlEntityPtr characterEntity(const xmlChar *name, unsigned int codePoint) {
        const std::string key(reinterpret_cast<const char *>(name));
        auto found = m_characterEntities.find(key);
        if (found == m_characterEntities.end()) {
            CharacterEntity entity;
            entity.name = key;
            const char32_t character = char32_t(codePoint);
            entity.content = QString::fromUcs4(&character, 1).toStdString();
            found = m_characterEntities.emplace(key, std::move(entity)).first;
            CharacterEntity &stored = found->second;
            std::memset(&stored.entity, 0, sizeof stored.entity);
            stored.entity.type = XML_ENTITY_DECL;
            stored.entity.etype = XML_INTERNAL_PREDEFINED_ENTITY;
            stored.entity.name = reinterpret_cast<const xmlChar *>(stored.name.c_str());
            stored.entity.content = reinterpret_cast<xmlChar *>(stored.content.data());
            stored.entity.orig = stored.entity.content;
            stored.entity.length = int(stored.content.size());
        }
        return &found->second.entity;
    }

    static void ignoreMessage(void *, const char *, ...) {}
    static void ignoreStructuredError(void *, xmlErrorPtr) {}

    struct CharacterEntity {
        std::string name;
        std::string content;
        xmlEntity entity;
    };

    ParserAdaptorClient &m_client;
    qsizetype m_expandedLength = 0;
    qsizetype m_expansionLimit = 0;
    std::map<std::string, CharacterEntity> m_characterEntities;
};

XMLAdaptor::~XMLAdaptor() = default;

void XMLAdaptor::parse(const QByteArray &data) {
    Reader(m_core).parse(data);
}

} // namespace ondrix
