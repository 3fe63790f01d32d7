#pragma once
#include "OndrixExchangeExport.h"
#include <QByteArray>
#include <QMap>
#include <QString>
#include <memory>

namespace ondrix {

/// The attributes of one element, name to value.
using MarkupAttributes = QMap<QString, QString>;

/// Receives the events of a markup reader in document order.
class ONDRIX_EXCHANGE_EXPORT ParserAdaptorClient {
public:
    virtual ~ParserAdaptorClient();
    virtual void start(const QString &elementName, const MarkupAttributes &attributes) = 0;
    virtual void add(const QByteArray &data) = 0;
    virtual void add(const QString &text) = 0;
    virtual void end(const QString &elementName) = 0;
};

/// Reads a whole document and reports every event to its client before
/// `parse` returns. Reading problems are not reported: the events delivered
/// up to them stand.
class ONDRIX_EXCHANGE_EXPORT ParserAdaptor {
public:
    virtual ~ParserAdaptor();
    virtual void parse(const QByteArray &data) = 0;
};

/// Which reader a parse uses: makes an adaptor that reports to the client.
using ParserAdaptorType = std::unique_ptr<ParserAdaptor> (*)(ParserAdaptorClient &client);

} // namespace ondrix
