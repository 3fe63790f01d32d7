/*
 * Finds links in plain text with a hand-written scanner that moves from left to right. At each
 * position, links() tries a scheme link first, then a "//host" link, then a bare e-mail address,
 * then a bare host. These readers share readHost for the labels, and the URL readers go on with
 * readPort and readPath from where the host ends. Each step takes an index and hands back the
 * index after what it read, or nothing when the candidate is refused. Bare forms have to pass
 * stricter tests than those with a scheme, because ordinary prose is full of dots.
 */
#include "TextTransformation/Links/LinkDetector.h"

#include <QSet>
#include <QStringList>
#include <optional>

namespace ondrix {

using platform::Range;

namespace {

constexpr char16_t fullWidthVerticalLine = 0xFF5C;

// A no-break space counts as a space here too, so it ends a link like any other.
bool isSpaceOrControl(QChar c) {
    return c.isSpace() || c.category() == QChar::Other_Control;
}

// Characters no link crosses.
bool isSeparator(QChar c) {
    return isSpaceOrControl(c) || c == QLatin1Char('<') || c == QLatin1Char('>') || c.unicode() == fullWidthVerticalLine;
}

bool isAsciiAlphanumeric(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9');
}

// A character of a host label: ASCII letters and digits, and every other
// character that is no punctuation, space, control or separator (letters,
// marks and symbols of other scripts, as international names use them).
bool isLabelCharacter(QChar c) {
    // The hyphen is no label character; readHost admits it separately, so that it can refuse it at
    // the ends of a label.
    if (c.unicode() < 0x80)
        return isAsciiAlphanumeric(c);
    if (isSeparator(c) || c.isPunct())
        return false;
    return true;
}

// Letters and digits of any script count, unlike in isAsciiAlphanumeric, so a link does not begin
// in the middle of a word in another alphabet.
bool isWordCharacter(QChar c) {
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c.isMark();
}

const QSet<QString> &knownTopLevelDomains() {
    // Built once, on first use. The entries are lower case, and isKnownTopLevelDomain lowers its
    // argument to match them.
    static const QSet<QString> domains = [] {
        QSet<QString> set;
        for (const char *name : {"com", "net", "org", "edu", "gov", "mil", "int", "info", "biz", "name", "pro", "aero",
                                 "asia", "coop", "museum", "shop", "web", "xxx", "travel", "jobs", "mobi", "tel",
                                 "cat", "app", "dev", "online", "site", "store", "blog", "news", "xyz", "club"})
            set.insert(QString::fromLatin1(name));
        set.insert(QStringLiteral("рф"));
        // The country-code domains.
        const QString countries = QStringLiteral(
            "ac ad ae af ag ai al am ao aq ar as at au aw ax az ba bb bd be bf bg bh bi bj bm bn bo br bs bt bw by bz "
            "ca cc cd cf cg ch ci ck cl cm cn co cr cu cv cw cx cy cz de dj dk dm do dz ec ee eg er es et eu fi fj fk "
            "fm fo fr ga gb gd ge gf gg gh gi gl gm gn gp gq gr gs gt gu gw gy hk hm hn hr ht hu id ie il im in io iq "
            "ir is it je jm jo jp ke kg kh ki km kn kp kr kw ky kz la lb lc li lk lr ls lt lu lv ly ma mc md me mg mh "
            "mk ml mm mn mo mp mq mr ms mt mu mv mw mx my mz na nc ne nf ng ni nl no np nr nu nz om pa pe pf pg ph pk "
            "pl pm pn pr ps pt pw py qa re ro rs ru rw sa sb sc sd se sg sh si sk sl sm sn so sr ss st su sv sx sy sz "
            "tc td tf tg th tj tk tl tm tn to tr tt tv tw tz ua ug uk us uy uz va vc ve vg vi vn vu wf ws ye yt za zm zw");
        for (const QString &code : countries.split(QLatin1Char(' ')))
            set.insert(code);
        return set;
    }();
    return domains;
}

// The end is the index just after the last label, before any port or path; the labels are kept
// without their dots.
struct Host {
    qsizetype end = 0;
    QStringList labels;
    bool isIPv4 = false;
};

std::optional<int> octet(const QString &label) {
    // At most three characters, so the conversion below cannot overflow: "255" passes and "256"
    // does not.
    if (label.isEmpty() || label.size() > 3)
        return std::nullopt;
    for (const QChar c : label) {
        // isDigit also accepts the digits of other scripts; the second test leaves only the ASCII
        // ones.
        if (!c.isDigit() || c.unicode() > '9')
            return std::nullopt;
    }
    if (label.size() > 1 && label.at(0) == QLatin1Char('0') && label.size() == 3 && label.at(1) == QLatin1Char('0'))
        return std::nullopt;
    const int value = label.toInt();
    return value <= 255 ? std::optional<int>(value) : std::nullopt;
}

bool isIPv4(const QStringList &labels) {
    // Exactly four labels are needed, so a version number such as "1.2.3" is no address.
    if (labels.size() != 4)
        return false;
    for (const QString &label : labels) {
        if (!octet(label))
            return false;
    }
    return true;
}

// Labels separated by single dots, each made of label characters with
// hyphens inside (never at either end). Stops before a dot that no label
// follows. The end must not run into "_", "-" or a letter glued to the host.
std::optional<Host> readHost(const QString &s, qsizetype at) {
    Host host;
    qsizetype i = at;
    while (true) {
        const qsizetype start = i;
        while (i < s.size() && (isLabelCharacter(s.at(i)) || s.at(i) == QLatin1Char('-')))
            ++i;
        // Only the first label can be empty, because the loop goes on past a dot only when a label
        // character follows it.
        if (i == start)
            return std::nullopt;
        QString label = s.mid(start, i - start);
        if (label.startsWith(QLatin1Char('-')))
            return std::nullopt;
        if (label.endsWith(QLatin1Char('-'))) {
            // "a-b.com-" is no host; a trailing hyphen belongs to no label.
            return std::nullopt;
        }
        if (label.size() > 63 && !label.startsWith(QLatin1String("xn--")))
            return std::nullopt;
        host.labels.append(label);
        // In "see a.com." the last dot has no label after it and stays outside the host.
        if (i + 1 < s.size() && s.at(i) == QLatin1Char('.') &&
            (isLabelCharacter(s.at(i + 1)))) {
            ++i;
            continue;
        }
        break;
    }
    // Refuses the whole host instead of cutting it short: "example.com_x" does not give
    // "example.com".
    if (i < s.size() && (s.at(i) == QLatin1Char('_') || s.at(i) == QLatin1Char('-')))
        return std::nullopt;
    if (i + 1 < s.size() && s.at(i) == QLatin1Char('.') && s.at(i + 1) == QLatin1Char('-'))
        return std::nullopt;
    host.end = i;
    host.isIPv4 = isIPv4(host.labels);
    return host;
}

bool hasKnownRoot(const Host &host) {
    // A single label is not enough, or the plain word "name" would count as a host.
    if (host.labels.size() < 2)
        return false;
    return LinkDetector::isKnownTopLevelDomain(host.labels.constLast());
}

// ":port" when present: 1 to 5 digits up to 65535. A colon followed by
// digits that make no port spoils the link; any other colon ends it.
std::optional<qsizetype> readPort(const QString &s, qsizetype at, bool &spoiled) {
    // Gives back the starting index when there is no port, the index after the digits when there
    // is one, and nothing when the number is too large. In "a.com: yes" the link ends before the
    // colon, "a.com:8080" keeps its port, and "a.com:70000" is no link at all.
    spoiled = false;
    if (at >= s.size() || s.at(at) != QLatin1Char(':'))
        return at;
    qsizetype i = at + 1;
    while (i < s.size() && s.at(i).unicode() >= '0' && s.at(i).unicode() <= '9')
        ++i;
    const qsizetype digits = i - at - 1;
    if (digits == 0)
        return at;
    // The digit count is tested first, so the number that is converted is at most 99999.
    if (digits > 5 || s.mid(at + 1, digits).toInt() > 65535) {
        spoiled = true;
        return std::nullopt;
    }
    return i;
}

bool isOpening(QChar c) {
    return c == QLatin1Char('(') || c == QLatin1Char('[') || c == QLatin1Char('{');
}

// Whatever is neither "(" nor "[" is taken for "{", so callers must test with isOpening first.
QChar closingOf(QChar c) {
    if (c == QLatin1Char('('))
        return QLatin1Char(')');
    if (c == QLatin1Char('['))
        return QLatin1Char(']');
    return QLatin1Char('}');
}

bool isClosing(QChar c) {
    return c == QLatin1Char(')') || c == QLatin1Char(']') || c == QLatin1Char('}');
}

// The path, query and fragment after a host: everything up to a separator;
// then what the link did not open or what ends a sentence is given back.
qsizetype readPath(const QString &s, qsizetype at) {
    if (at >= s.size())
        return at;
    // A path, query or fragment has to begin right after the host or port; with any other
    // character the link ends there.
    const QChar first = s.at(at);
    if (first != QLatin1Char('/') && first != QLatin1Char('?') && first != QLatin1Char('#'))
        return at;
    qsizetype end = at;
    // A stack of the closing brackets still expected. In "(see a.com/x)" nothing is open when ")"
    // comes, so the link stops before it; in "a.com/x_(y)" the path opened the bracket itself and
    // keeps both.
    QList<QChar> open;
    while (end < s.size() && !isSeparator(s.at(end))) {
        const QChar c = s.at(end);
        if (isOpening(c)) {
            open.append(closingOf(c));
        } else if (isClosing(c)) {
            if (open.isEmpty() || open.constLast() != c)
                break;
            open.removeLast();
        }
        ++end;
    }
    // Trailing characters that belong to the sentence rather than the link.
    while (end > at) {
        // The loop repeats until a character may stay, so "a.com/x?!." is cut back to "a.com/x".
        // It can give back the whole path: "a.com?" leaves only the host.
        const QChar c = s.at(end - 1);
        if (c == QLatin1Char('.') || c == QLatin1Char(',') || c == QLatin1Char(';') || c == QLatin1Char(':') ||
            c == QLatin1Char('!') || c == QLatin1Char('?')) {
            --end;
            continue;
        }
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            // A quote stays when it closes one the path opened.
            const qsizetype count = QStringView(s).mid(at, end - at).count(c);
            // An odd count means that the last quote has no partner in the path: /x" loses it,
            // while /"x" keeps both.
            if (count % 2 == 1) {
                --end;
                continue;
            }
        }
        if (isOpening(c)) {
            --end;
            continue;
        }
        break;
    }
    return end;
}

// Keeps a bare link from starting inside something already refused. After "a.com_x" fails at its
// first letter, the later positions follow a word character, a dot or an underscore, so no tail of
// it is tried. An opening bracket or a quote before the link is fine.
bool fuzzyMayStartAfter(const QString &s, qsizetype at) {
    if (at == 0)
        return true;
    const QChar before = s.at(at - 1);
    if (isSeparator(before))
        return true;
    if (before == QLatin1Char('.') || before == QLatin1Char(':') || before == QLatin1Char('/') ||
        before == QLatin1Char('-') || before == QLatin1Char('_') || before == QLatin1Char('@'))
        return false;
    return !isWordCharacter(before);
}

bool isEmailNameCharacter(QChar c, bool first) {
    if (isAsciiAlphanumeric(c))
        return true;
    static const QString allowed = QStringLiteral("-;:&=+$,._");
    if (allowed.contains(c))
        return true;
    // A quote may stand inside the name but not begin it, so an address in quotes starts after the
    // opening one.
    return !first && c == QLatin1Char('"');
}

// The link starts at linkStart, which lies before the name when "mailto:" was typed, so the range
// covers the scheme as well. It ends with the host, without port or path.
std::optional<DetectedLink> emailAt(const QString &s, qsizetype at, bool explicitScheme, qsizetype linkStart) {
    qsizetype i = at;
    if (i >= s.size() || !isEmailNameCharacter(s.at(i), true))
        return std::nullopt;
    while (i < s.size() && isEmailNameCharacter(s.at(i), i == at))
        ++i;
    if (i >= s.size() || s.at(i) != QLatin1Char('@') || i == at)
        return std::nullopt;
    const std::optional<Host> host = readHost(s, i + 1);
    if (!host)
        return std::nullopt;
    // After a typed "mailto:" any host will do, as in "mailto:a@b"; a bare address needs a known
    // top-level domain.
    if (!explicitScheme && !hasKnownRoot(*host))
        return std::nullopt;
    const Range range(linkStart, host->end - linkStart);
    const QString text = s.mid(range.location, range.length);
    return DetectedLink{range, explicitScheme ? text : QStringLiteral("mailto:") + text};
}

std::optional<DetectedLink> schemeLinkAt(const QString &s, qsizetype at) {
    if (at > 0 && isWordCharacter(s.at(at - 1)))
        return std::nullopt;
    static const QStringList schemes{QStringLiteral("https://"), QStringLiteral("http://"), QStringLiteral("ftp://"),
                                     QStringLiteral("mailto:")};
    for (const QString &scheme : schemes) {
        if (!QStringView(s).mid(at).startsWith(scheme, Qt::CaseInsensitive))
            continue;
        const qsizetype afterScheme = at + scheme.size();
        if (scheme == QLatin1String("mailto:"))
            return emailAt(s, afterScheme, true, at);
        // Optional "user:password@" that holds no "@", "/", brackets or spaces.
        qsizetype hostStart = afterScheme;
        for (qsizetype i = afterScheme; i < s.size(); ++i) {
            const QChar c = s.at(i);
            if (c == QLatin1Char('@')) {
                if (i > afterScheme)
                    hostStart = i + 1;
                break;
            }
            if (isSeparator(c) || c == QLatin1Char('/') || c == QLatin1Char('[') || c == QLatin1Char(']') ||
                c == QLatin1Char('(') || c == QLatin1Char(')'))
                break;
        }
        const std::optional<Host> host = readHost(s, hostStart);
        if (!host)
            return std::nullopt;
        bool spoiled = false;
        const std::optional<qsizetype> afterPort = readPort(s, host->end, spoiled);
        if (!afterPort)
            return std::nullopt;
        const qsizetype end = readPath(s, *afterPort);
        return DetectedLink{Range(at, end - at), s.mid(at, end - at)};
    }
    return std::nullopt;
}

std::optional<DetectedLink> hostLinkAt(const QString &s, qsizetype at, bool neutralScheme) {
    // In the scheme-relative form the host follows the two slashes, but the range still begins at
    // the first of them.
    const qsizetype hostStart = neutralScheme ? at + 2 : at;
    const std::optional<Host> host = readHost(s, hostStart);
    if (!host)
        return std::nullopt;
    if (neutralScheme) {
        if (host->labels.size() < 2 && host->labels.constFirst().compare(QLatin1String("localhost"), Qt::CaseInsensitive))
            return std::nullopt;
    } else {
        const bool www = host->labels.size() >= 3 &&
                         host->labels.constFirst().compare(QLatin1String("www"), Qt::CaseInsensitive) == 0;
        if (!host->isIPv4 && !hasKnownRoot(*host) && !www)
            return std::nullopt;
        // An IPv4 address is never followed by a further ".digit".
        if (host->isIPv4 && host->end < s.size() && s.at(host->end).isLetterOrNumber())
            return std::nullopt;
    }
    bool spoiled = false;
    const std::optional<qsizetype> afterPort = readPort(s, host->end, spoiled);
    if (!afterPort)
        return std::nullopt;
    const qsizetype end = readPath(s, *afterPort);
    const QString text = s.mid(at, end - at);
    return DetectedLink{Range(at, end - at), neutralScheme ? QStringLiteral("http:") + text
                                                           : QStringLiteral("http://") + text};
}

} // namespace

bool LinkDetector::isKnownTopLevelDomain(const QString &label) {
    return knownTopLevelDomains().contains(label.toLower());
}

QList<DetectedLink> LinkDetector::links(const QString &in) {
    QList<DetectedLink> found;
    qsizetype at = 0;
    while (at < in.size()) {
        const QChar c = in.at(at);
        std::optional<DetectedLink> link;
        if (c.isLetter())
            link = schemeLinkAt(in, at);
        if (!link && c == QLatin1Char('/') && at + 1 < in.size() && in.at(at + 1) == QLatin1Char('/') &&
            (at == 0 || (in.at(at - 1) != QLatin1Char('/') && !isWordCharacter(in.at(at - 1)) &&
                         in.at(at - 1) != QLatin1Char(':'))))
            link = hostLinkAt(in, at, true);
        if (!link && fuzzyMayStartAfter(in, at)) {
            link = emailAt(in, at, false, at);
            if (!link && isLabelCharacter(c))
                link = hostLinkAt(in, at, false);
        }
        if (link && link->range.length > 0) {
            found.append(*link);
            // Going on from the end of the link keeps the results in text order and free of
            // overlaps.
            at = link->range.end();
            continue;
        }
        ++at;
    }
    return found;
}

QString urlDisplayForm(const QString &url) {
    QString form = url;
    for (const QLatin1String scheme : {QLatin1String("https://"), QLatin1String("http://")}) {
        if (form.startsWith(scheme, Qt::CaseInsensitive)) {
            form = form.mid(scheme.size());
            break;
        }
    }
    if (form.endsWith(QLatin1Char('/')) && form.indexOf(QLatin1Char('/')) == form.size() - 1)
        form.chop(1);
    return form.isEmpty() ? url : form;
}

} // namespace ondrix
