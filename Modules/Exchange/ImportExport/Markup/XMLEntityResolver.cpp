/*
 * Answers entity references for a push parser that doesn't substitute them. A name declared in the
 * document wins and is charged against the expansion budget; other names are looked up in
 * libxml2's HTML table and built once as entities that the resolver owns. One resolver serves one
 * document, because the count is never reset.
 */
#include "ImportExport/Markup/XMLEntityResolver.h"
#include <QString>
#include "ImportExport/Markup/XmlLibraryLoader.h"
#include <cstring>

namespace ondrix {

// The entity points into the two strings beside it, so this object must not be copied or moved
// once filled. The map holds it by unique_ptr, which keeps its address fixed.
struct XMLEntityResolver::CharacterEntity {
    std::string name;
    std::string content;
    xmlEntity entity;
};

int XMLEntityResolver::parseOptions() {
    return XML_PARSE_NONET | XML_PARSE_HUGE;
}

XMLEntityResolver::XMLEntityResolver(qint64 expansionLimit) : m_expansionLimit(expansionLimit) {}

XMLEntityResolver::~XMLEntityResolver() = default;

xmlEntityPtr XMLEntityResolver::entity(xmlParserCtxtPtr context, const xmlChar *name, xmlParserCtxtPtr document) {
    if (xmlEntityPtr declared = xmlLibrary().xmlSAX2GetEntity(context, name)) {
        // Without substitution libxml2 reads a declared entity's text again
        // at every reference; a document whose references expand far beyond
        // its own size (nested or quadratic blowup) or nest deeper than
        // libxml2 itself allows is stopped here.
        m_expandedLength += declared->length;
        // Nesting of 40 still passes and 41 stops. Both parsers are stopped, since an entity's
        // text may be read by a context of its own.
        if (m_expandedLength > m_expansionLimit || context->depth > maximumNesting) {
            xmlLibrary().xmlStopParser(document);
            if (context != document)
                xmlLibrary().xmlStopParser(context);
            return nullptr;
        }
        return declared;
    }
    const htmlEntityDesc *description = xmlLibrary().htmlEntityLookup(name);
    if (!description)
        return nullptr;
    return characterEntity(name, description->value);
}

xmlEntityPtr XMLEntityResolver::characterEntity(const xmlChar *name, unsigned int codePoint) {
    const std::string key(reinterpret_cast<const char *>(name));
    auto found = m_characterEntities.find(key);
    if (found == m_characterEntities.end()) {
        auto made = std::make_unique<CharacterEntity>();
        made->name = key;
        const char32_t character = char32_t(codePoint);
        // The content is UTF-8, so nbsp, code point 160, gives two bytes and a length of 2.
        made->content = QString::fromUcs4(&character, 1).toStdString();
        std::memset(&made->entity, 0, sizeof made->entity);
        made->entity.type = XML_ENTITY_DECL;
        // As a predefined entity its content is delivered as plain characters and not parsed as
        // markup.
        made->entity.etype = XML_INTERNAL_PREDEFINED_ENTITY;
        made->entity.name = reinterpret_cast<const xmlChar *>(made->name.c_str());
        made->entity.content = reinterpret_cast<xmlChar *>(made->content.data());
        made->entity.orig = made->entity.content;
        made->entity.length = int(made->content.size());
        found = m_characterEntities.emplace(key, std::move(made)).first;
    }
    return &found->second->entity;
}

} // namespace ondrix
