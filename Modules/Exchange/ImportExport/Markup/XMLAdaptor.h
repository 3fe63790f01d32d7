#pragma once
#include "OndrixExchangeExport.h"
#include "ImportExport/Markup/ParserAdaptor.h"

namespace ondrix {

/// An XML reader over libxml2's SAX2 interface. It reads only the bytes it
/// is given: no external entity or DTD is loaded and nothing is fetched from
/// the network. Text of any size is read, while entity expansion and its
/// nesting stay bounded. It stops at the first well-formedness error. Character data
/// sections are reported as data blocks, all other character runs as text;
/// the XHTML named entities (`&nbsp;` and the like) are read as their
/// characters.
class ONDRIX_EXCHANGE_EXPORT XMLAdaptor : public ParserAdaptor {
public:
    explicit XMLAdaptor(ParserAdaptorClient &client) : m_core(client) {}
    ~XMLAdaptor() override;

    static std::unique_ptr<ParserAdaptor> create(ParserAdaptorClient &client) {
        return std::make_unique<XMLAdaptor>(client);
    }

    void parse(const QByteArray &data) override;

private:
    class Reader;
    ParserAdaptorClient &m_core;
};

} // namespace ondrix
