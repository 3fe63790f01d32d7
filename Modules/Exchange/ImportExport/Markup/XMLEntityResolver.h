#pragma once
#include "OndrixExchangeExport.h"
#include <QtGlobal>
#include <map>
#include <memory>
#include <string>

struct _xmlEntity;
struct _xmlParserCtxt;

namespace ondrix {

/// The entity look-up of the project's XML readers, which parse with
/// libxml2's `XML_PARSE_HUGE` so that a note body or a text of any size is
/// read. That option also switches off libxml2's own guards on entity
/// expansion, so they are kept here: the text that references to entities
/// declared in the document produce, counted over the whole document, is
/// bounded, and so is their nesting. Any other name of the XHTML entity sets
/// is its character, as an XHTML reader with the DTD would give it, instead
/// of being dropped as undeclared.
class ONDRIX_EXCHANGE_EXPORT XMLEntityResolver {
public:
    /// Options every XML push parser of the project uses: nothing from the
    /// network, text nodes and documents of any size. Entities stay
    /// unsubstituted and the external subset unread (libxml2's defaults).
    static int parseOptions();
    /// libxml2's own bound on the nesting of entity references without
    /// `XML_PARSE_HUGE`.
    static constexpr int maximumNesting = 40;

    /// `expansionLimit` bounds the characters all references of the document
    /// may produce together.
    explicit XMLEntityResolver(qint64 expansionLimit);
    ~XMLEntityResolver();
    XMLEntityResolver(const XMLEntityResolver &) = delete;
    XMLEntityResolver &operator=(const XMLEntityResolver &) = delete;

    /// The entity a reference names, as the `getEntity` callback answers it.
    /// `context` is the parser that met the reference (an entity's text is
    /// parsed by a context of its own); `document` is the document's own
    /// parser, stopped when a limit is passed.
    _xmlEntity *entity(_xmlParserCtxt *context, const unsigned char *name, _xmlParserCtxt *document);

private:
    struct CharacterEntity;

    _xmlEntity *characterEntity(const unsigned char *name, unsigned int codePoint);

    qint64 m_expansionLimit;
    qint64 m_expandedLength = 0;
    std::map<std::string, std::unique_ptr<CharacterEntity>> m_characterEntities;
};

} // namespace ondrix
