#include <QtGlobal>
#include "ImportExport/Markup/Xml/XmlLibrary.h"

namespace {

void ondrixXmlFreeMemory(void *memory) {
    xmlFree(memory);
}

} // namespace

/// What the markup readers call when they load this module, the first time
/// one reads HTML, XML or ENEX.
extern "C" Q_DECL_EXPORT const ondrix::XmlLibrary *ondrixXmlLibrary() {
    static const ondrix::XmlLibrary library{
        &::htmlCreatePushParserCtxt,
        &::htmlCtxtUseOptions,
        &::htmlEntityLookup,
        &::htmlFreeParserCtxt,
        &::htmlParseDocument,
        &::htmlReadMemory,
        &::xmlByteConsumed,
        &::xmlCreatePushParserCtxt,
        &::xmlCtxtUseOptions,
        &::xmlDocGetRootElement,
        &ondrixXmlFreeMemory,
        &::xmlFreeDoc,
        &::xmlFreeParserCtxt,
        &::xmlGetProp,
        &::xmlParseCharEncoding,
        &::xmlParseChunk,
        &::xmlSAX2GetEntity,
        &::xmlSAX2GetLineNumber,
        &::xmlSAX2InitHtmlDefaultSAXHandler,
        &::xmlSAXVersion,
        &::xmlStopParser,
    };
    return &library;
}
