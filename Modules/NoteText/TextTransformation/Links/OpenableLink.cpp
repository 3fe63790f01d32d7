/*
 * Judges links by the scheme at the front of their text. One helper reads that scheme, and
 * isLinkAllowedInNote refuses three of them. isOpenableLink asks that check first, then accepts
 * only four schemes, each with a condition on the rest of the URL.
 */
#include "TextTransformation/Links/OpenableLink.h"

#include <QStringList>

namespace ondrix {

namespace {

/// The scheme a browser would read from a link's text, in lower case; empty
/// when the text has none.
QString schemeAsBrowsersReadIt(const QString &urlString) {
    qsizetype start = 0;
    while (start < urlString.size() && urlString.at(start).unicode() <= 0x20)
        ++start;
    QString scheme;
    for (qsizetype index = start; index < urlString.size(); ++index) {
        const char16_t character = urlString.at(index).unicode();
        // Skipped rather than treated as an end, so "java", a tab and "script:" still read as
        // "javascript".
        if (character == u'\t' || character == u'\n' || character == u'\r')
            continue;
        if (character == u':')
            return scheme.toLower();
        const bool letter = (character >= u'a' && character <= u'z') || (character >= u'A' && character <= u'Z');
        const bool other = (character >= u'0' && character <= u'9') || character == u'+' || character == u'-' ||
                           character == u'.';
        // Digits, plus, hyphen and dot count only after a first letter. "1a:b" therefore has no
        // scheme, and the empty result passes isLinkAllowedInNote.
        if (!letter && !(other && !scheme.isEmpty()))
            return {};
        scheme.append(QChar(character));
    }
    return {};
}

} // namespace

bool isLinkAllowedInNote(const QString &urlString) {
    const QString scheme = schemeAsBrowsersReadIt(urlString);
    return scheme != QLatin1String("javascript") && scheme != QLatin1String("vbscript") &&
           scheme != QLatin1String("data");
}

bool isOpenableLink(const QUrl &url) {
    if (!url.isValid() || !isLinkAllowedInNote(url.toString(QUrl::FullyEncoded)))
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("file"))
        return url.isLocalFile() && !url.toLocalFile().isEmpty();
    if (scheme == QLatin1String("mailto"))
        return !url.path().isEmpty();
    // A host is required, so "https:" alone does not open.
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
}

} // namespace ondrix
