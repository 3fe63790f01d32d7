#pragma once
#include <libxml/HTMLparser.h>
#include <libxml/SAX2.h>
#include <libxml/entities.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>

namespace ondrix {

/// The libxml2 functions the readers of HTML, XML and ENEX call. libxml2
/// (and the compression library it brings) lives in the optional module
/// OndrixXml, which fills this table, so that a program loads it only once
/// it reads markup: an automation link or a share that only writes notes
/// never does, and loading it was part of each one's start. The markup
/// readers reach it through `xmlLibrary()` (XmlLibraryLoader.h).
struct XmlLibrary {
    decltype(&::htmlCreatePushParserCtxt) htmlCreatePushParserCtxt;
    decltype(&::htmlCtxtUseOptions) htmlCtxtUseOptions;
    decltype(&::htmlEntityLookup) htmlEntityLookup;
    decltype(&::htmlFreeParserCtxt) htmlFreeParserCtxt;
    decltype(&::htmlParseDocument) htmlParseDocument;
    decltype(&::htmlReadMemory) htmlReadMemory;
    decltype(&::xmlByteConsumed) xmlByteConsumed;
    decltype(&::xmlCreatePushParserCtxt) xmlCreatePushParserCtxt;
    decltype(&::xmlCtxtUseOptions) xmlCtxtUseOptions;
    decltype(&::xmlDocGetRootElement) xmlDocGetRootElement;
    /// libxml2's deallocator (a variable there, not a function).
    void (*xmlFreeMemory)(void *);
    decltype(&::xmlFreeDoc) xmlFreeDoc;
    decltype(&::xmlFreeParserCtxt) xmlFreeParserCtxt;
    decltype(&::xmlGetProp) xmlGetProp;
    decltype(&::xmlParseCharEncoding) xmlParseCharEncoding;
    decltype(&::xmlParseChunk) xmlParseChunk;
    decltype(&::xmlSAX2GetEntity) xmlSAX2GetEntity;
    decltype(&::xmlSAX2GetLineNumber) xmlSAX2GetLineNumber;
    decltype(&::xmlSAX2InitHtmlDefaultSAXHandler) xmlSAX2InitHtmlDefaultSAXHandler;
    decltype(&::xmlSAXVersion) xmlSAXVersion;
    decltype(&::xmlStopParser) xmlStopParser;
};

} // namespace ondrix
