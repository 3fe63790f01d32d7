/*
 * Finds a page's title by letting libxml2 build a tree from the HTML and walking it once in
 * document order. The walk fills two candidates, the Open Graph title and the plain one, and the
 * choice between them is made only after it ends. Strings that libxml2 allocates are copied into
 * QString and freed at once.
 */
#include "Sources/LinkMetadata/LinkTitleParser.h"

#include <libxml/HTMLparser.h>
#include <libxml/tree.h>
#include <memory>

namespace ondrix {

namespace {

QString linkTitleCollapsed(const QString &text) { return text.simplified(); }

QString linkTitleText(const xmlChar *text) {
    return text ? QString::fromUtf8(reinterpret_cast<const char *>(text)) : QString();
}

QString linkTitleProperty(xmlNode *node, const char *name) {
    // xmlGetProp returns a copy that the caller has to free, or null when the attribute is absent,
    // which becomes a null QString.
    xmlChar *value = xmlGetProp(node, reinterpret_cast<const xmlChar *>(name));
    const QString text = linkTitleText(value);
    xmlFree(value);
    return text;
}

// Siblings are taken by the loop and children by recursion. A candidate is set once and only from
// text that is not blank, so an empty tag leaves the place open for a later one.
void linkTitleWalk(xmlNode *node, std::optional<QString> &openGraph, std::optional<QString> &title) {
    for (xmlNode *current = node; current; current = current->next) {
        if (current->type == XML_ELEMENT_NODE) {
            const QString name = linkTitleText(current->name).toLower();
            if (name == QLatin1String("meta") && !openGraph &&
                linkTitleProperty(current, "property").compare(QLatin1String("og:title"), Qt::CaseInsensitive) == 0) {
                const QString content = linkTitleCollapsed(linkTitleProperty(current, "content"));
                if (!content.isEmpty())
                    openGraph = content;
            } else if (name == QLatin1String("title") && !title) {
                xmlChar *content = xmlNodeGetContent(current);
                const QString text = linkTitleCollapsed(linkTitleText(content));
                xmlFree(content);
                if (!text.isEmpty())
                    title = text;
            }
        }
        linkTitleWalk(current->children, openGraph, title);
    }
}

} // namespace

std::optional<QString> parseLinkTitle(const QByteArray &html, const QByteArray &charset) {
    if (html.isEmpty())
        return std::nullopt;
    const int options = HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET |
                        XML_PARSE_HUGE;
    const std::unique_ptr<xmlDoc, void (*)(xmlDoc *)> document(
        htmlReadMemory(html.constData(), int(html.size()), nullptr, charset.isEmpty() ? nullptr : charset.constData(),
                       options),
        xmlFreeDoc);
    if (!document)
        return std::nullopt;
    std::optional<QString> openGraph;
    std::optional<QString> title;
    linkTitleWalk(xmlDocGetRootElement(document.get()), openGraph, title);
    // The Open Graph title wins even when the plain title comes earlier in the page.
    return openGraph ? openGraph : title;
}

} // namespace ondrix
