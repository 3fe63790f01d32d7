/*
 * Binds each tag name to the element type that handles it; the constructor's table is all this
 * parser adds to its base. The group a name stands in decides its effect: block types end
 * paragraphs, while inline types only style the text within one.
 */
#include "ImportExport/Markup/ENMLParser.h"
#include "ImportExport/Markup/ENMLElements.h"

namespace ondrix {

ENMLParser::ENMLParser() {
    // A "dl" acts as a bulleted list, and its "dt" and "dd" blocks take the list style from the
    // shared state.
    registerElement<ENMLBulletListElement>({QStringLiteral("ul"), QStringLiteral("dl")});
    registerElement<ENMLNumberedListElement>({QStringLiteral("ol")});
    // "br" is registered as a block so that a line break ends the pending paragraph;
    // finishParagraph also checks for that name to keep empty lines in code.
    registerElement<ENMLParagraphElement>({QStringLiteral("p"), QStringLiteral("div"), QStringLiteral("li"),
                                           QStringLiteral("dt"), QStringLiteral("dd"), QStringLiteral("h1"),
                                           QStringLiteral("h2"), QStringLiteral("h3"), QStringLiteral("h4"),
                                           QStringLiteral("h5"), QStringLiteral("h6"), QStringLiteral("br"),
                                           QStringLiteral("address"), QStringLiteral("pre")});
    registerElement<ENMLToDoElement>({QStringLiteral("en-todo")});
    registerElement<ENMLAttachmentElement>({QStringLiteral("en-media")});
    registerElement<ENMLLinkElement>({QStringLiteral("a")});
    // These names do not end a paragraph. A tag such as "span" brings only what its CSS says, so a
    // new tag with a style of its own needs an entry in enmlTagStyles as well.
    registerElement<ENMLStyledElement>(
        {QStringLiteral("abbr"),   QStringLiteral("acronym"), QStringLiteral("area"),
         QStringLiteral("bdo"),     QStringLiteral("big"),    QStringLiteral("blockquote"), QStringLiteral("caption"),
         QStringLiteral("center"),  QStringLiteral("cite"),   QStringLiteral("col"),     QStringLiteral("colgroup"),
         QStringLiteral("del"),     QStringLiteral("dfn"),    QStringLiteral("font"),    QStringLiteral("hr"),
         QStringLiteral("img"),     QStringLiteral("ins"),    QStringLiteral("kbd"),     QStringLiteral("map"),
         QStringLiteral("samp"),    QStringLiteral("small"),  QStringLiteral("span"),    QStringLiteral("table"),
         QStringLiteral("tbody"),   QStringLiteral("td"),     QStringLiteral("tfoot"),   QStringLiteral("th"),
         QStringLiteral("thead"),   QStringLiteral("title"),  QStringLiteral("tr"),      QStringLiteral("var"),
         QStringLiteral("xmp"),     QStringLiteral("b"),      QStringLiteral("code"),    QStringLiteral("em"),
         QStringLiteral("i"),       QStringLiteral("s"),      QStringLiteral("strike"),  QStringLiteral("strong"),
         QStringLiteral("sub"),     QStringLiteral("sup"),    QStringLiteral("tt"),      QStringLiteral("u")});
}

} // namespace ondrix
