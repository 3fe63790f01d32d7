#include "OrvexFoundation/Text/StringUtilities.h"

#include <QCryptographicHash>
#include <QTextBoundaryFinder>
#include <QUrl>
#include <vector>

namespace orvex {

namespace {

QString digest(const QByteArray &data, QCryptographicHash::Algorithm algorithm) {
    return QString::fromLatin1(QCryptographicHash::hash(data, algorithm).toHex());
}

// The UTF-16 offsets at which the grapheme clusters of the text begin, and
// the text's length at the end.
std::vector<qsizetype> graphemeBoundaries(const QString &text) {
    std::vector<qsizetype> boundaries;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    for (qsizetype position = 0; position != -1; position = finder.toNextBoundary())
        boundaries.push_back(position);
    if (boundaries.back() != text.size())
        boundaries.push_back(text.size());
    return boundaries;
}

bool isLineBreak(QChar c) {
    switch (c.unicode()) {
    case 0x000A: case 0x000B: case 0x000C: case 0x000D: case 0x0085: case 0x2028: case 0x2029:
        return true;
    default:
        return false;
    }
}

} // namespace

QString sha1(const QByteArray &data) { return digest(data, QCryptographicHash::Sha1); }
QString sha1(const QString &text) { return sha1(text.toUtf8()); }
QString md5(const QByteArray &data) { return digest(data, QCryptographicHash::Md5); }
QString md5(const QString &text) { return md5(text.toUtf8()); }

QString prependedWithBundleIdentifier(const QString &text, const QString &bundleIdentifier) {
    return bundleIdentifier + QLatin1Char('.') + text;
}

QString capitalizingFirstLetter(const QString &text) {
    if (text.isEmpty())
        return text;
    const qsizetype firstLength = text.at(0).isHighSurrogate() && text.size() > 1 && text.at(1).isLowSurrogate() ? 2 : 1;
    return text.left(firstLength).toUpper() + text.mid(firstLength);
}

QString withoutPrefix(const QString &text, const QString &prefix) {
    return text.startsWith(prefix) ? text.mid(prefix.size()) : text;
}

QString asSingleLine(const QString &text) {
    QString result;
    result.reserve(text.size());
    bool inBreak = false;
    for (const QChar c : text) {
        if (isLineBreak(c)) {
            if (!inBreak)
                result += QLatin1Char(' ');
            inBreak = true;
        } else {
            result += c;
            inBreak = false;
        }
    }
    return result;
}

QString truncate(const QString &text, qsizetype length, const QString &trailing) {
    if (length < 0)
        length = 0;
    if (length >= text.size())  // never more characters than code units
        return text;
    const auto boundaries = graphemeBoundaries(text);
    const qsizetype count = qsizetype(boundaries.size()) - 1;
    if (count <= length)
        return text;
    return text.left(boundaries[size_t(length)]) + trailing;
}

QString contract(const QString &text, qsizetype length, const QString &spacer) {
    if (length < 0)
        length = 0;
    if (length >= text.size())
        return text;
    const auto boundaries = graphemeBoundaries(text);
    const qsizetype count = qsizetype(boundaries.size()) - 1;
    if (count <= length)
        return text;
    const qsizetype spacerCount = qsizetype(graphemeBoundaries(spacer).size()) - 1;
    const qsizetype kept = length > spacerCount ? length - spacerCount : 0;
    const qsizetype head = (kept + 1) / 2;
    const qsizetype tail = kept / 2;
    const qsizetype tailStart = boundaries[size_t(count - tail)];
    return text.left(boundaries[size_t(head)]) + spacer + text.mid(tailStart);
}

QString percentEncodedAsURLQueryParameterValue(const QString &value) {
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

} // namespace orvex
