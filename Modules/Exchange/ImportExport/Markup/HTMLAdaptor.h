#pragma once
#include "OndrixExchangeExport.h"
#include "ImportExport/Markup/ParserAdaptor.h"

namespace ondrix {

/// An HTML reader over libxml2's HTML push parser in recovering mode, the
/// input taken as UTF-8. Implied end tags are reported as ends, character
/// data is delivered as one text at the next element start or end, and an
/// attribute without a value reports its own name as value. Nothing is
/// fetched from the network.
class ONDRIX_EXCHANGE_EXPORT HTMLAdaptor : public ParserAdaptor {
public:
    explicit HTMLAdaptor(ParserAdaptorClient &client) : m_core(client) {}
    ~HTMLAdaptor() override;

    static std::unique_ptr<ParserAdaptor> create(ParserAdaptorClient &client) {
        return std::make_unique<HTMLAdaptor>(client);
    }

    void parse(const QByteArray &data) override;

    /// The options the reader parses with: recover, no blanks, no network,
    /// compact, and text of any size (libxml2's huge option).
    static constexpr int parseOptions = 67841 | (1 << 19);

private:
    class Reader;
    ParserAdaptorClient &m_core;
};

} // namespace ondrix
