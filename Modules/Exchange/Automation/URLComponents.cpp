/*
 * Splits a URL into raw parts, lets the query be read or rewritten, and joins the parts again.
 * withString is the only way in from text and checks each part before storing it, so the readers
 * can rely on complete percent escapes and ASCII text. Parts are stored still encoded and are
 * decoded only when read, which is why string() gives back an unchanged URL exactly as written.
 * Query readers split at "&" and "=" before decoding, and the writers encode before joining, so a
 * delimiter inside a name or value is not mistaken for a separator.
 */
#include "Automation/URLComponents.h"
#include <QByteArray>
#include <QUrl>

namespace ondrix {

namespace {

bool isAlpha(QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }
bool isHexDigit(QChar c) { return isDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'); }
bool isUnreserved(QChar c) { return isAlpha(c) || isDigit(c) || c == u'-' || c == u'.' || c == u'_' || c == u'~'; }
bool isSubDelimiter(QChar c) {
    switch (c.unicode()) {
    case u'!': case u'$': case u'&': case u'\'': case u'(': case u')':
    case u'*': case u'+': case u',': case u';': case u'=':
        return true;
    default:
        return false;
    }
}

/// Characters RFC 3986 allows in a part besides percent escapes, plus `extra`.
bool isValidPart(QStringView part, QStringView extra) {
    for (qsizetype i = 0; i < part.size(); ++i) {
        const QChar c = part[i];
        if (c == u'%') {
            // Both digits must lie inside this part: "%4" at its end fails even if more URL text
            // follows the part.
            if (i + 2 >= part.size() || !isHexDigit(part[i + 1]) || !isHexDigit(part[i + 2]))
                return false;
            // Skips the two digits; the loop's own increment then steps past the last of them.
            i += 2;
            continue;
        }
        if (!isUnreserved(c) && !isSubDelimiter(c) && !extra.contains(c))
            return false;
    }
    return true;
}

bool isValidScheme(QStringView scheme) {
    if (scheme.isEmpty() || !isAlpha(scheme[0]))
        return false;
    for (const QChar c : scheme) {
        if (!isAlpha(c) && !isDigit(c) && c != u'+' && c != u'-' && c != u'.')
            return false;
    }
    return true;
}

// Escapes are decoded as UTF-8, so "%C3%A9" gives one "é". The Latin-1 step loses nothing for
// parts that withString accepted, as they are ASCII; other callers must pass ASCII too when the
// text holds a "%".
QString decoded(QStringView text) {
    if (!text.contains(u'%'))
        return text.toString();
    return QUrl::fromPercentEncoding(text.toLatin1());
}

/// The host of an authority ("user@host:port"), or none when it is malformed.
std::optional<QString> hostOfAuthority(QStringView authority) {
    QStringView rest = authority;
    // Splitting at the last "@" leaves any earlier one in the user part, where isValidPart refuses
    // it.
    if (const qsizetype at = rest.lastIndexOf(u'@'); at >= 0) {
        if (!isValidPart(rest.left(at), u":"))
            return std::nullopt;
        rest = rest.mid(at + 1);
    }
    // A bracketed host has to be handled before the port search below, since its address holds
    // colons itself: "[::1]:80" would otherwise be cut at the first one.
    if (rest.startsWith(u'[')) {
        const qsizetype close = rest.indexOf(u']');
        if (close < 0 || !isValidPart(rest.mid(1, close - 1), u":"))
            return std::nullopt;
        const QStringView port = rest.mid(close + 1);
        if (!port.isEmpty() && !port.startsWith(u':'))
            return std::nullopt;
        // The min keeps the offset within an empty port. A lone ":" with no digits after it
        // passes, here and for plain hosts.
        for (const QChar c : port.mid(std::min<qsizetype>(1, port.size())))
            if (!isDigit(c))
                return std::nullopt;
        // The brackets stay part of the host, so "[::1]:80" gives "[::1]".
        return rest.left(close + 1).toString();
    }
    QStringView host = rest;
    if (const qsizetype colon = rest.indexOf(u':'); colon >= 0) {
        host = rest.left(colon);
        for (const QChar c : rest.mid(colon + 1))
            if (!isDigit(c))
                return std::nullopt;
    }
    if (!isValidPart(host, u""))
        return std::nullopt;
    return host.toString();
}

} // namespace

std::optional<URLComponents> URLComponents::withString(const QString &string) {
    if (string.isEmpty())
        return std::nullopt;
    URLComponents components;
    QStringView rest(string);
    // RFC 3986 appendix B: scheme ":" "//" authority path "?" query "#" fragment.
    if (const qsizetype hash = rest.indexOf(u'#'); hash >= 0) {
        const QStringView fragment = rest.mid(hash + 1);
        if (!isValidPart(fragment, u":@/?"))
            return std::nullopt;
        components.m_fragment = fragment.toString();
        rest = rest.left(hash);
    }
    if (const qsizetype question = rest.indexOf(u'?'); question >= 0) {
        const QStringView query = rest.mid(question + 1);
        if (!isValidPart(query, u":@/?"))
            return std::nullopt;
        components.m_query = query.toString();
        rest = rest.left(question);
    }
    const qsizetype colon = rest.indexOf(u':');
    const qsizetype slash = rest.indexOf(u'/');
    // A colon after the first slash belongs to the path, so "a/b:c" has no scheme, while "x:a/b"
    // has the scheme "x".
    if (colon >= 0 && (slash < 0 || colon < slash)) {
        const QStringView scheme = rest.left(colon);
        if (!isValidScheme(scheme))
            return std::nullopt;
        components.m_scheme = scheme.toString();
        rest = rest.mid(colon + 1);
    }
    if (rest.startsWith(u"//")) {
        rest = rest.mid(2);
        const qsizetype end = rest.indexOf(u'/');
        const QStringView authority = end < 0 ? rest : rest.left(end);
        const auto host = hostOfAuthority(authority);
        if (!host)
            return std::nullopt;
        // The whole authority is kept for string(), as the host alone would lose the user and
        // port; m_host only serves host().
        components.m_authority = authority.toString();
        components.m_host = *host;
        rest = end < 0 ? QStringView() : rest.mid(end);
    }
    if (!isValidPart(rest, u":@/"))
        return std::nullopt;
    // A relative path's first segment may not hold ":" (it would read as a scheme).
    if (!components.m_scheme && !components.m_authority && !rest.startsWith(u'/')) {
        const qsizetype firstSlash = rest.indexOf(u'/');
        if ((firstSlash < 0 ? rest : rest.left(firstSlash)).contains(u':'))
            return std::nullopt;
    }
    // An authority is followed by an absolute or empty path; without one a
    // path may not begin with "//" (it would read as an authority).
    if (!components.m_authority && rest.startsWith(u"//"))
        return std::nullopt;
    components.m_path = rest.toString();
    return components;
}

std::optional<QString> URLComponents::host() const {
    if (!m_host)
        return std::nullopt;
    return decoded(*m_host);
}

std::optional<QString> URLComponents::lastPathComponent() const {
    if (m_path.isEmpty())
        return std::nullopt;
    QStringView path(m_path);
    while (path.endsWith(u'/'))
        path.chop(1);
    if (path.isEmpty())
        return QStringLiteral("/");
    // The segment is cut out before decoding, so an encoded slash does not split it: "/a/b%2Fc/"
    // gives "b/c". Without any slash lastIndexOf gives -1 and the whole path is taken.
    return decoded(path.mid(path.lastIndexOf(u'/') + 1));
}

std::optional<QList<URLComponents::QueryItem>> URLComponents::queryItems() const {
    if (!m_query)
        return std::nullopt;
    QList<QueryItem> items;
    // A URL ending in a bare "?" has a query without items, which differs from having no query.
    // Splitting the empty text would wrongly give one item with an empty name.
    if (m_query->isEmpty())
        return items;
    for (const QStringView item : QStringView(*m_query).split(u'&')) {
        // Only the first "=" separates, so "a=b=c" is the name "a" with the value "b=c".
        const qsizetype equals = item.indexOf(u'=');
        if (equals < 0)
            items.append({decoded(item), std::nullopt});
        else
            items.append({decoded(item.left(equals)), decoded(item.mid(equals + 1))});
    }
    return items;
}

std::optional<QString> URLComponents::queryValue(const QString &name) const {
    if (!m_query || m_query->isEmpty())
        return std::nullopt;
    // From the end: the last item of the name decides, valued or not.
    const QStringView query(*m_query);
    // Here end is the index just past the current item and start the "&" before it, or -1. For
    // "a=1&b=2" the first pass has end 7 and start 3 and reads "b=2"; the second has end 3 and
    // start -1 and reads "a=1".
    qsizetype end = query.size();
    while (end >= 0) {
        // At end 0 there is nothing left to search, and passing -1 to lastIndexOf would start
        // again from the end of the query.
        const qsizetype start = end == 0 ? -1 : query.lastIndexOf(u'&', end - 1);
        const QStringView item = query.mid(start + 1, end - start - 1);
        const qsizetype equals = item.indexOf(u'=');
        const QStringView itemName = equals < 0 ? item : item.left(equals);
        if (itemName.size() == name.size() && itemName == name)
            return equals < 0 ? std::nullopt : std::optional<QString>(decoded(item.mid(equals + 1)));
        // The raw comparison above settles plain names without allocating; only a name with an
        // escape is worth decoding.
        if (itemName.contains(u'%') && decoded(itemName) == name)
            return equals < 0 ? std::nullopt : std::optional<QString>(decoded(item.mid(equals + 1)));
        if (start < 0)
            break;
        end = start;
    }
    return std::nullopt;
}

// The views point into the text of m_query, so a list taken before the query is changed must not
// be used afterwards.
QList<URLComponents::EncodedQueryItem> URLComponents::encodedQueryItems() const {
    QList<EncodedQueryItem> items;
    if (!m_query || m_query->isEmpty())
        return items;
    for (const QStringView item : QStringView(*m_query).split(u'&')) {
        const qsizetype equals = item.indexOf(u'=');
        if (equals < 0)
            items.append({item, QStringView(), false});
        else
            items.append({item.left(equals), item.mid(equals + 1), true});
    }
    return items;
}

std::optional<QString> URLComponents::queryValue(const QList<EncodedQueryItem> &items, QStringView name) {
    // Searching backwards makes the last item of a name decide, as in the member overload.
    for (auto item = items.crbegin(); item != items.crend(); ++item) {
        if (item->name == name || (item->name.contains(u'%') && decoded(item->name) == name))
            return item->hasValue ? std::optional<QString>(decoded(item->value)) : std::nullopt;
    }
    return std::nullopt;
}

QString URLComponents::percentDecoded(QStringView text) { return decoded(text); }

void URLComponents::setQueryItems(const std::optional<QList<QueryItem>> &items) {
    if (!items) {
        m_query.reset();
        return;
    }
    QString query;
    // A flag is needed because an item with an empty name and no value writes nothing, so an empty
    // query text does not prove that this is the first item.
    bool first = true;
    for (const QueryItem &item : *items) {
        if (!first)
            query += u'&';
        first = false;
        query += percentEncodedQueryPart(item.name);
        if (item.value) {
            query += u'=';
            query += percentEncodedQueryPart(*item.value);
        }
    }
    // An empty list stores an empty query, which string() writes as a bare "?"; only a missing
    // list removes the mark.
    m_query = query;
}

void URLComponents::appendQueryItems(const QList<QueryItem> &items) {
    if (items.isEmpty())
        return;
    // setQueryItems serves as the encoder here and overwrites m_query, so the old text is copied
    // first and then put in front. An existing "a=1" and a new b=2 give "a=1&b=2"; an empty query
    // gets no leading "&".
    const std::optional<QString> existing = m_query;
    setQueryItems(items);
    if (existing && !existing->isEmpty())
        m_query = *existing + u'&' + *m_query;
}

QString URLComponents::string() const {
    QString result;
    if (m_scheme)
        result += *m_scheme + u':';
    if (m_authority)
        result += QStringLiteral("//") + *m_authority;
    result += m_path;
    if (m_query)
        result += u'?' + *m_query;
    if (m_fragment)
        result += u'#' + *m_fragment;
    return result;
}

QString URLComponents::percentEncodedQueryPart(const QString &text) {
    static const char hex[] = "0123456789ABCDEF";
    const QByteArray utf8 = text.toUtf8();
    QString result;
    result.reserve(utf8.size());
    for (const char byte : utf8) {
        // Where char is signed, bytes above 127 are negative and would index outside the hex table
        // after the shift.
        const auto c = static_cast<unsigned char>(byte);
        // "&", "=", "+", "#" and "%" are left out of this set on purpose: the first two would
        // split items, "#" would end the query, "%" would start an escape, and form decoders read
        // "+" as a space. So "a+b" is written "a%2Bb".
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                           c == '.' || c == '_' || c == '~' || c == '!' || c == '$' || c == '\'' || c == '(' ||
                           c == ')' || c == '*' || c == ',' || c == ';' || c == ':' || c == '@' || c == '/' ||
                           c == '?';
        if (plain) {
            result += QChar(c);
        } else {
            result += u'%';
            result += QChar(hex[c >> 4]);
            result += QChar(hex[c & 0xF]);
        }
    }
    return result;
}

} // namespace ondrix
