/*
 * Turns a link made of a case, a title and a target into a URL text or a property dictionary, and
 * back. Each case has two names, a type for dictionaries and a host for URLs, and the reverse
 * lookups search the same switches that write them. The URL parser splits the text at its
 * delimiters first and decodes percent escapes last, so an escaped delimiter cannot change the
 * structure. The URL carries no title, whereas the dictionary keeps all three parts.
 */
#include "Models/InternalLink.h"

#include <QUrl>
#include <optional>
#include <type_traits>
#include <utility>
#include "OrvexFoundation/Core/Keyed.h"
#include "OrvexFoundation/PropertyDictionary/DictionaryBuilder.h"
#include "OrvexFoundation/PropertyDictionary/PropertyDictionaryTransformable.h"
#include "OrvexFoundation/Text/StringUtilities.h"

namespace ondrix {

namespace {

enum class InternalLinkProperty { type, identifier, title, query };

QString rawValue(InternalLinkProperty key) {
    switch (key) {
    case InternalLinkProperty::type: return QStringLiteral("type");
    case InternalLinkProperty::identifier: return QStringLiteral("identifier");
    case InternalLinkProperty::title: return QStringLiteral("title");
    case InternalLinkProperty::query: return QStringLiteral("query");
    }
    return {};
}

// The "type" entry names the case.
QString linkTypeRawValue(InternalLink::Case linkCase) {
    switch (linkCase) {
    case InternalLink::Case::document: return QStringLiteral("document");
    case InternalLink::Case::section: return QStringLiteral("section");
    case InternalLink::Case::reminder: return QStringLiteral("reminder");
    case InternalLink::Case::overview: return QStringLiteral("overview");
    case InternalLink::Case::search: return QStringLiteral("search");
    }
    return {};
}

// Searches the list written here rather than the enum itself, so a new case must be added to it
// and to the one in linkCaseWithHost, or it could be written but not read back.
std::optional<InternalLink::Case> linkCaseWithRawValue(const QString &rawValue) {
    for (const InternalLink::Case linkCase : {InternalLink::Case::document, InternalLink::Case::section,
                                              InternalLink::Case::reminder, InternalLink::Case::overview,
                                              InternalLink::Case::search}) {
        if (linkTypeRawValue(linkCase) == rawValue)
            return linkCase;
    }
    return std::nullopt;
}

// Two hosts differ from the dictionary's type names: a document is "project" and a section is
// "note". The two sets of texts are not interchangeable.
QString hostOf(InternalLink::Case linkCase) {
    switch (linkCase) {
    case InternalLink::Case::document: return QStringLiteral("project");
    case InternalLink::Case::section: return QStringLiteral("note");
    case InternalLink::Case::reminder: return QStringLiteral("reminder");
    case InternalLink::Case::overview: return QStringLiteral("overview");
    case InternalLink::Case::search: return QStringLiteral("search");
    }
    return {};
}

// Only texts count: a number or a list under a key is as bad as a missing key.
std::optional<QString> textEntry(const QVariantMap &dictionary, InternalLinkProperty key) {
    // A missing key yields an invalid variant, whose type is not QString either, so one test
    // covers both cases; an empty string passes.
    const QVariant entry = dictionary.value(orvex::key(key));
    if (entry.typeId() != QMetaType::QString)
        return std::nullopt;
    return entry.toString();
}

bool isAsciiLetter(QChar c) {
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}

std::optional<InternalLink::Case> linkCaseWithHost(const QString &host) {
    for (const InternalLink::Case linkCase : {InternalLink::Case::document, InternalLink::Case::section,
                                              InternalLink::Case::reminder, InternalLink::Case::overview,
                                              InternalLink::Case::search}) {
        if (hostOf(linkCase) == host)
            return linkCase;
    }
    return std::nullopt;
}

// A scheme is a letter followed by letters, digits, "+", "-" and ".".
bool isSchemeText(QStringView text) {
    // The test for emptiness has to come first, as front() needs a character; "://note" arrives
    // here with an empty scheme.
    if (text.isEmpty() || !isAsciiLetter(text.front()))
        return false;
    for (const QChar c : text) {
        if (!isAsciiLetter(c) && !(c >= QLatin1Char('0') && c <= QLatin1Char('9')) && c != QLatin1Char('+') &&
            c != QLatin1Char('-') && c != QLatin1Char('.'))
            return false;
    }
    return true;
}

// Zero is a proper digit value, so callers have to test for a negative result, not for a false
// one.
int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// A "%" without two hex digits stays as written. Bytes that are no UTF-8
// decode to replacement characters, so the result can only fail to match,
// never stand for something else.
QString percentDecoded(QStringView text) {
    // Decoding works on UTF-8 bytes because one character may span several escapes: "%C3%A9" gives
    // two bytes that only together read as "é".
    const QByteArray encoded = text.toUtf8();
    QByteArray decoded;
    decoded.reserve(encoded.size());
    for (qsizetype index = 0; index < encoded.size(); ++index) {
        // Both digits must lie within the text before they are read, so a trailing "%4" stays as
        // it is. For "%2F" the high digit is 2 and the low one 15, giving 47, which is "/"; the
        // extra step of 2 then passes over the digits.
        const int high = index + 2 < encoded.size() && encoded[index] == '%' ? hexValue(encoded[index + 1]) : -1;
        const int low = high >= 0 ? hexValue(encoded[index + 2]) : -1;
        if (low >= 0) {
            decoded.append(char(high * 16 + low));
            index += 2;
        } else {
            decoded.append(encoded[index]);
        }
    }
    return QString::fromUtf8(decoded);
}

// The host of an authority: without user information and port.
QStringView hostOfAuthority(QStringView authority) {
    // User information goes before the port is looked for, since it may hold a colon itself:
    // "a:b@note:80" becomes "note:80" and then "note".
    if (const qsizetype at = authority.lastIndexOf(QLatin1Char('@')); at >= 0)
        authority = authority.mid(at + 1);
    if (authority.startsWith(QLatin1Char('[')))
        return authority;   // an IP literal, which names no link
    if (const qsizetype colon = authority.lastIndexOf(QLatin1Char(':')); colon >= 0)
        authority = authority.left(colon);
    return authority;
}

// The result is plain ASCII, so reading it as Latin-1 loses nothing. An identifier "a/b" becomes
// "a%2Fb", which withURLString turns back into "a/b".
QString percentEncodedAsPathSegment(const QString &segment) {
    // RFC 3986 segment characters besides the unreserved ones; "/", "?", "#"
    // and "%" are encoded.
    return QString::fromLatin1(QUrl::toPercentEncoding(segment, QByteArrayLiteral("!$&'()*+,;=:@")));
}

} // namespace

InternalLink::InternalLink() = default;

InternalLink::InternalLink(Case linkCase, QString title, QString target)
    : m_case(linkCase), m_title(std::move(title)), m_target(std::move(target)) {}

InternalLink InternalLink::document(const QString &title, const QString &identifier) {
    return InternalLink(Case::document, title, identifier);
}

InternalLink InternalLink::section(const QString &title, const QString &identifier) {
    return InternalLink(Case::section, title, identifier);
}

InternalLink InternalLink::reminder(const QString &title, const QString &identifier) {
    return InternalLink(Case::reminder, title, identifier);
}

InternalLink InternalLink::overview(const QString &title, const QString &identifier) {
    return InternalLink(Case::overview, title, identifier);
}

InternalLink InternalLink::search(const QString &title, const QString &query) {
    return InternalLink(Case::search, title, query);
}

QString InternalLink::scheme() {
    return QStringLiteral("ondrix");
}

// The first entry repeats scheme(), which urlString writes; without it the class could not read
// its own links.
const QStringList &InternalLink::urlSchemes() {
    static const QStringList schemes{QStringLiteral("ondrix"), QStringLiteral("ondrixdev"),
                                     QStringLiteral("ondrix-notes")};
    return schemes;
}

std::optional<InternalLink> InternalLink::withURLString(const QString &urlString) {
    const QStringView text(urlString);
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return std::nullopt;
    const QStringView scheme = text.left(colon);
    if (!isSchemeText(scheme) || !urlSchemes().contains(scheme.toString().toLower()))
        return std::nullopt;

    QStringView rest = text.mid(colon + 1);
    for (qsizetype index = 0; index < rest.size(); ++index) {
        if (rest[index] == QLatin1Char('?') || rest[index] == QLatin1Char('#')) {
            rest = rest.left(index);
            break;
        }
    }
    // Without an authority there is no host, and no host names a link.
    if (!rest.startsWith(QStringLiteral("//")))
        return std::nullopt;
    rest = rest.mid(2);
    const qsizetype slash = rest.indexOf(QLatin1Char('/'));
    const QStringView authority = slash < 0 ? rest : rest.left(slash);
    const QStringView path = slash < 0 ? QStringView() : rest.mid(slash);

    const std::optional<Case> linkCase = linkCaseWithHost(percentDecoded(hostOfAuthority(authority)));
    if (!linkCase)
        return std::nullopt;
    // Just one slash, the separator, is dropped. An identifier "/a" is written as "%2Fa", so the
    // decoded path is "//a" and the target comes back as "/a". Without a path the target is empty
    // and a link is still returned.
    QString target = percentDecoded(path);
    if (target.startsWith(QLatin1Char('/')))
        target.remove(0, 1);
    return InternalLink(*linkCase, QString(), target);
}

QString InternalLink::urlString() const {
    const QString target = m_case == Case::search ? orvex::percentEncodedAsURLQueryParameterValue(m_target)
                                                  : percentEncodedAsPathSegment(m_target);
    return scheme() + QStringLiteral("://") + hostOf(m_case) + QLatin1Char('/') + target;
}

// Strict mode makes QUrl treat malformed text as invalid instead of correcting it.
QUrl InternalLink::url() const {
    return QUrl(urlString(), QUrl::StrictMode);
}

QVariantMap InternalLink::propertyDictionary() const {
    orvex::DictionaryBuilder<InternalLinkProperty> builder;
    builder.add(InternalLinkProperty::type, linkTypeRawValue(m_case));
    builder.add(InternalLinkProperty::title, m_title);
    builder.add(m_case == Case::search ? InternalLinkProperty::query : InternalLinkProperty::identifier, m_target);
    // Taking the dictionary uses up the builder, so this has to be the last step.
    return std::move(builder).dictionary();
}

bool InternalLink::setPropertyValues(const QVariantMap &dictionary) {
    const std::optional<QString> type = textEntry(dictionary, InternalLinkProperty::type);
    const std::optional<Case> linkCase = type ? linkCaseWithRawValue(*type) : std::nullopt;
    if (!linkCase)
        return false;
    const std::optional<QString> title = textEntry(dictionary, InternalLinkProperty::title);
    // The key that holds the target depends on the case, so the type has to be read first; a
    // search that has "identifier" but no "query" is refused.
    const std::optional<QString> target = textEntry(
        dictionary, *linkCase == Case::search ? InternalLinkProperty::query : InternalLinkProperty::identifier);
    // Everything is checked before the assignment below replaces the link as a whole, so a refusal
    // cannot leave it half changed.
    if (!title || !target)
        return false;
    *this = InternalLink(*linkCase, *title, *target);
    return true;
}

InternalLink InternalLink::withPropertyDictionary(const QVariantMap &dictionary) {
    return orvex::withPropertyDictionary<InternalLink>(dictionary);
}

QString InternalLink::debugDescription() const {
    return orvex::debugDescription(*this);
}

} // namespace ondrix
