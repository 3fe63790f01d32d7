/*
 * Decides, from the decoded items alone and without loading anything, which attachments stay,
 * whether a link wants a title and what separates inserted content. A rule that does not apply
 * gives none, except filteredAttachments, which hands its list back unchanged. linkNeedingTitle
 * supplies the URL, and titledLink builds the replacement item once a title is known.
 */
#include "NSItemProvider/SharedItemRules.h"

#include "NSItemProvider/DecodedImage.h"
#include "NSItemProvider/DecodedURL.h"
#include "Platform/Text/StringUtilities.h"

namespace ondrix::SharedItemRules {

namespace {

bool separatesInsertion(char16_t character) { return character == u' ' || character == u'\t' || character == u'\n'; }

} // namespace

// Two links, two pictures, or a picture with a local-file URL leave one of the two marks unset, so
// the list comes back whole. The link pointer refers into the caller's list and is used only
// during the call.
QList<DecodedNSItemPtr> filteredAttachments(const QList<DecodedNSItemPtr> &attachments) {
    if (attachments.size() != 2)
        return attachments;
    const DecodedNSItemPtr *link = nullptr;
    bool hasImage = false;
    for (const DecodedNSItemPtr &attachment : attachments) {
        if (itemAs<DecodedImage>(attachment))
            hasImage = true;
        else if (const auto *url = itemAs<DecodedURL>(attachment); url && !url->url().isLocalFile())
            link = &attachment;
    }
    if (hasImage && link)
        return {*link};
    return attachments;
}

std::optional<DecodedItem> mapItem(const QList<DecodedItem> &items) {
    if (items.size() != 1 || !items.first().contentText())
        return std::nullopt;
    const DecodedItem &item = items.first();
    for (const DecodedNSItemPtr &attachment : item.attachments()) {
        const auto *url = itemAs<DecodedURL>(attachment);
        if (!url)
            continue;
        if (url->url().host() == QLatin1String(mapsHost))
            return DecodedItem(item.title(), item.contentText(), QList<DecodedNSItemPtr>{attachment});
        // The first DecodedURL decides: a map link behind another link does not count, while
        // attachments of other kinds before it are skipped.
        break;
    }
    return std::nullopt;
}

std::optional<QUrl> linkNeedingTitle(const QList<DecodedItem> &items) {
    if (items.size() != 1 || items.first().contentText() || items.first().attachments().size() != 1)
        return std::nullopt;
    // A labelled link has its title already.
    if (const auto *url = itemAs<DecodedURL>(items.first().attachments().first()); url && !url->label())
        return url->url();
    return std::nullopt;
}

DecodedItem titledLink(const QUrl &url, const QString &title) {
    return DecodedItem(std::nullopt, platform::AttributedString(title),
                       QList<DecodedNSItemPtr>{std::make_shared<DecodedURL>(url, std::nullopt)});
}

Separator separatorBefore(const QString &text, platform::Range selection) {
    // The range tests must precede at(), which needs an index inside the text. With "abc" and the
    // caret at 3 the paragraph starts at 0, so a line break is chosen; with "abc " and the caret
    // at 4 the space gives none.
    if (selection.length != 0 || selection.location <= 0 || selection.location > text.size() ||
        separatesInsertion(text.at(selection.location - 1).unicode()))
        return Separator::none;
    return platform::paragraphRange(text, selection.location).location == selection.location ? Separator::space
                                                                                              : Separator::lineBreak;
}

} // namespace ondrix::SharedItemRules
