/*
 * Runs a byte buffer through libxml2's HTML parser and turns its callbacks into start, text and
 * end calls on a client. The parser context's private pointer leads the static callbacks back to
 * the Reader of the running parse. Character data gathers in a buffer that both element callbacks
 * flush first, so the client gets text in document order, before the tag that follows it.
 */
#include "ImportExport/Markup/HTMLAdaptor.h"
#include "ImportExport/Markup/XmlLibraryLoader.h"
#include <climits>
#include <cstring>

namespace ondrix {

// The default HTML event handler with its element and character callbacks
// replaced and its tree-building ones for comments, character data sections
// and processing instructions removed; the skeleton document the default
// start-of-document handler makes is freed after the parse.
class HTMLAdaptor::Reader {
public:
    explicit Reader(ParserAdaptorClient &client) : m_client(client) {}

    void parse(const QByteArray &data) {
        // libxml2 takes the length as an int, so a larger buffer is left unread, with no events,
        // rather than cut short by the cast.
        if (data.size() > INT_MAX)
            return;
        xmlSAXHandler handler;
        std::memset(&handler, 0, sizeof handler);
        xmlLibrary().xmlSAX2InitHtmlDefaultSAXHandler(&handler);
        handler.startElement = &Reader::startElement;
        handler.endElement = &Reader::endElement;
        handler.characters = &Reader::characters;
        handler.cdataBlock = nullptr;
        handler.comment = nullptr;
        handler.processingInstruction = nullptr;
        handler.warning = &Reader::ignoreMessage;
        handler.error = &Reader::ignoreMessage;
        handler.fatalError = &Reader::ignoreMessage;

        htmlParserCtxtPtr context =
            xmlLibrary().htmlCreatePushParserCtxt(&handler, nullptr, data.constData(),
                                     int(data.size()), nullptr, xmlLibrary().xmlParseCharEncoding("UTF-8"));
        if (!context)
            return;
        // Must be set before the parse starts, because the callbacks reach the Reader through it.
        context->_private = this;
        xmlLibrary().htmlCtxtUseOptions(context, parseOptions);
        xmlLibrary().htmlParseDocument(context);
        // Freeing the context does not free its document, so the document has to go first.
        if (context->myDoc)
            xmlLibrary().xmlFreeDoc(context->myDoc);
        context->myDoc = nullptr;
        xmlLibrary().htmlFreeParserCtxt(context);
    }

private:
    static Reader &reader(void *context) {
        return *static_cast<Reader *>(static_cast<htmlParserCtxtPtr>(context)->_private);
    }
    static QString text(const xmlChar *characters) {
        return characters ? QString::fromUtf8(reinterpret_cast<const char *>(characters)) : QString();
    }

    // Decodes a run only once it is complete, so a multi-byte character split between two
    // character callbacks still comes out whole. An empty buffer sends no text event.
    void flush() {
        if (m_buffer.isEmpty())
            return;
        const QString text = QString::fromUtf8(m_buffer);
        m_buffer.clear();
        m_client.add(text);
    }

    static void startElement(void *context, const xmlChar *name, const xmlChar **attributes) {
        Reader &self = reader(context);
        self.flush();
        MarkupAttributes result;
        // Names and values alternate, ended by a null name. A null value is replaced by the name,
        // so a bare checked attribute arrives as checked with the value "checked".
        for (const xmlChar **attribute = attributes; attribute && attribute[0]; attribute += 2)
            result.insert(text(attribute[0]), attribute[1] ? text(attribute[1]) : text(attribute[0]));
        self.m_client.start(text(name), result);
    }
    static void endElement(void *context, const xmlChar *name) {
        Reader &self = reader(context);
        self.flush();
        self.m_client.end(text(name));
    }
    static void characters(void *context, const xmlChar *characters, int length) {
        reader(context).m_buffer.append(reinterpret_cast<const char *>(characters), length);
    }
    static void ignoreMessage(void *, const char *, ...) {}

    ParserAdaptorClient &m_client;
    QByteArray m_buffer;
};

HTMLAdaptor::~HTMLAdaptor() = default;

void HTMLAdaptor::parse(const QByteArray &data) {
    Reader(m_core).parse(data);
}

} // namespace ondrix
