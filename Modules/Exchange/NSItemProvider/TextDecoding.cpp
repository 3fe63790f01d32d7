/*
 * Turns bytes into text strictly: the stateless decoder counts a sequence cut off at the end as an
 * error too.
 */
#include "NSItemProvider/TextDecoding.h"

#include <QStringDecoder>

namespace ondrix {

std::optional<QString> utf8Text(const QByteArray &bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

} // namespace ondrix
