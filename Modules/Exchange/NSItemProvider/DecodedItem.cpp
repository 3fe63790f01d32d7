/*
 * Turns one decoded item into a category, a one-line description and note text, choosing by the
 * runtime type of its attachments. Content text, when present, is looked at first in all three.
 * The note text is built in a single pass over the attachments, and asks description() for the
 * name of a lone image. Nothing is cached, so a change made through a setter shows in the next
 * call.
 */
#include "NSItemProvider/DecodedItem.h"

#include <QVariantList>
#include <typeinfo>
#include "Models/InlineMetadata.h"
#include "NSItemProvider/DecodedData.h"
#include "NSItemProvider/DecodedImage.h"
#include "NSItemProvider/DecodedItemTextServices.h"
#include "NSItemProvider/DecodedString.h"
#include "NSItemProvider/DecodedURL.h"
#include "OrvexFoundation/FileSystem/URLRepresentation.h"
#include "OrvexFoundation/Text/Localization.h"
#include "OrvexFoundation/Text/StringUtilities.h"
#include "Models/InlineMetadataText.h"
#include "TextTransformation/Links/OpenableLink.h"

namespace ondrix {

namespace {

const QString itemsSummaryKey = QStringLiteral("sharingextension.numberOfSharedItemsSummaryTitle");
const QString imagesSummaryKey = QStringLiteral("sharingextension.numberOfSharedImagesSummaryTitle");
const QString linksSummaryKey = QStringLiteral("sharingextension.numberOfSharedLinksSummaryTitle");
const QString filesSummaryKey = QStringLiteral("sharingextension.numberOfSharedFilesSummaryTitle");

QString summary(const QString &key, qsizetype count) { return orvex::localized(key, QVariantList{qlonglong(count)}); }

// Gives a null attachment a kind of its own: a list of nulls counts as one kind, while a null
// beside an image counts as mixed.
const std::type_info &kindOf(const DecodedNSItemPtr &item) {
    if (!item)
        return typeid(void);
    const auto &decoded = *item;
    // Taken from a reference to the object, since typeid of the pointer would be the same for
    // every attachment.
    return typeid(decoded);
}

QString absoluteString(const QUrl &url) { return url.toString(QUrl::FullyEncoded); }

} // namespace

// A missing list becomes an empty one, so the other methods need only test for emptiness.
DecodedItem::DecodedItem(std::optional<platform::AttributedString> title,
                         std::optional<platform::AttributedString> contentText,
                         std::optional<QList<DecodedNSItemPtr>> attachments)
    : m_title(std::move(title)), m_contentText(std::move(contentText)),
      m_attachments(std::move(attachments).value_or(QList<DecodedNSItemPtr>())) {}

bool DecodedItem::attachmentsAreOfSameType() const {
    if (m_attachments.isEmpty())
        return true;
    const std::type_info &first = kindOf(m_attachments.first());
    for (const DecodedNSItemPtr &attachment : m_attachments) {
        if (kindOf(attachment) != first)
            return false;
    }
    return true;
}

// Content text decides first: with an image and a link beside it the item is a url, with only an
// image it is text. Without content text, an image and a link together make a file.
DecodedItem::Category DecodedItem::category() const {
    if (m_attachments.isEmpty())
        return Category::text;
    if (m_contentText) {
        for (const DecodedNSItemPtr &attachment : m_attachments) {
            if (itemAs<DecodedURL>(attachment))
                return Category::url;
        }
        return Category::text;
    }
    if (!attachmentsAreOfSameType())
        return Category::file;
    // All attachments are of one kind from here on, so the first one answers for the list.
    const DecodedNSItemPtr &first = m_attachments.first();
    if (itemAs<DecodedImage>(first))
        return Category::image;
    if (itemAs<DecodedURL>(first))
        return Category::url;
    if (itemAs<DecodedString>(first))
        return Category::text;
    if (const DecodedData *data = itemAs<DecodedData>(first))
        return data->representsImage() ? Category::image : Category::file;
    return Category::text;
}

QString DecodedItem::description() const {
    const qsizetype count = m_attachments.size();
    if (m_contentText)
        return orvex::asSingleLine(m_contentText->string());
    // Must come before the call to first() below, which needs a non-empty list; the same-type test
    // does not catch this case, as it is true for no attachments.
    if (count == 0)
        return summary(itemsSummaryKey, 0);
    if (!attachmentsAreOfSameType())
        return summary(itemsSummaryKey, count);
    const DecodedNSItemPtr &first = m_attachments.first();
    if (const DecodedImage *image = itemAs<DecodedImage>(first)) {
        if (count >= 2)
            return summary(imagesSummaryKey, count);
        if (m_title)
            return m_title->string();
        if (image->name())
            return *image->name();
        return summary(imagesSummaryKey, 1);
    }
    if (const DecodedURL *link = itemAs<DecodedURL>(first)) {
        if (count >= 2)
            return summary(linksSummaryKey, count);
        // The title wins over the link's own label, and the address follows either of them after a
        // dash. With neither, the full encoded address stands alone.
        if (m_title)
            return orvex::asSingleLine(m_title->string()) + QStringLiteral(" - ") + orvex::uiRepresentation(link->url());
        if (link->label())
            return *link->label() + QStringLiteral(" - ") + orvex::uiRepresentation(link->url());
        return absoluteString(link->url());
    }
    if (const DecodedString *string = itemAs<DecodedString>(first))
        return orvex::asSingleLine(string->attributedString().string());
    if (const DecodedData *data = itemAs<DecodedData>(first)) {
        if (count == 1)
            return m_title ? m_title->string() : data->name();
        return summary(data->representsImage() ? imagesSummaryKey : filesSummaryKey, count);
    }
    // Reached when the attachments share a kind that none of the branches above knows, or are all
    // null.
    return QString::number(count) + QStringLiteral(" shared items");
}

platform::AttributedString DecodedItem::attributedString(const DecodedItemTextServices &services, Store *store) const {
    const qsizetype count = m_attachments.size();
    // Plain copy of the content text, compared with each attachment's text below to find out
    // whether the two repeat each other.
    const std::optional<QString> contentPlainText =
        m_contentText ? std::optional<QString>(m_contentText->string()) : std::nullopt;
    platform::MutableAttributedString result;
    // Tells whether the next attachment must start on a new line. Text and links set it, images
    // and files clear it: content text, an image and a link give the text, a line break, the
    // image, and then the link directly after it.
    bool separatorPending = false;
    if (m_contentText) {
        result.append(*m_contentText);
        separatorPending = true;
    }
    // Replacing drops everything gathered so far, the content text and the line break just added
    // included.
    const auto replaceOrAppend = [&](const platform::AttributedString &fragment, bool replace) {
        if (replace)
            result.setAttributedString(fragment);
        else
            result.append(fragment);
    };
    for (const DecodedNSItemPtr &attachment : m_attachments) {
        if (separatorPending)
            result.append(platform::AttributedString(QStringLiteral("\n")));
        if (const DecodedImage *image = itemAs<DecodedImage>(attachment)) {
            QString text;
            // A lone image is named by description(), which returns the content text as a single
            // line when there is some. With the content text "Sunset" the name is "Sunset" too, so
            // the comparison below holds and the image takes the place of the text. Among several
            // images, each goes by its own name first, then the title, the content text and the
            // summary.
            if (count < 2)
                text = description();
            else if (image->name())
                text = *image->name();
            else if (m_title)
                text = m_title->string();
            else if (contentPlainText)
                text = *contentPlainText;
            else
                text = summary(imagesSummaryKey, 1);
            const platform::AttributedString fragment =
                services.attachmentString(image->image(), text, Attachment::DisplayStyle::thumbnailWithDetails,
                                          Attachment::DisplaySize::large, store, {});
            replaceOrAppend(fragment, contentPlainText && count == 1 && *contentPlainText == text);
            separatorPending = false;
        } else if (const DecodedURL *link = itemAs<DecodedURL>(attachment)) {
            const QString urlString = absoluteString(link->url());
            QString text;
            // For a lone link the content text becomes the link's text. With "Read this" as
            // content text, the fragment is also "Read this", so it replaces the plain words with
            // linked ones instead of repeating them. The label is used only when there is no
            // content text, and a blank one gives way to the address.
            if (count >= 2 && link->label())
                text = *link->label() + QStringLiteral(" - ") + orvex::uiRepresentation(link->url());
            else if (contentPlainText)
                text = *contentPlainText;
            else if (link->label() && !link->label()->trimmed().isEmpty())
                text = *link->label();   // a labelled link reads as its label
            else
                text = orvex::uiRepresentation(link->url());
            platform::MutableAttributedString fragment(text);
            // A link of another scheme (javascript:, data:) stays text: the
            // note never holds a live link the desktop should not open.
            if (isOpenableLink(link->url())) {
                // The address is recorded twice over the whole fragment, as inline metadata and as
                // the style sheet's link, both from the same encoded string.
                addInlineMetadata(fragment, InlineMetadata::link(urlString), fragment.wholeRange());
                services.addLink(fragment, fragment.wholeRange(), urlString);
            }
            replaceOrAppend(fragment, contentPlainText && *contentPlainText == text);
            separatorPending = true;
        } else if (const DecodedString *string = itemAs<DecodedString>(attachment)) {
            // The content text already stands at the start of the result, so an equal string is
            // not added again.
            if (contentPlainText && *contentPlainText == string->attributedString().string())
                continue;
            // A string that carries a section is rendered from it, which keeps paragraph styles;
            // otherwise its attributed text is used as it is.
            result.append(string->section() ? services.viewText(*string->section()) : string->attributedString());
            separatorPending = true;
        } else if (const DecodedData *data = itemAs<DecodedData>(attachment)) {
            // The path must be tested first: for a file left in place data() is empty, and the
            // bytes can only be reached through the path.
            const platform::AttributedString fragment =
                data->sourcePath()
                    ? services.fileAttachmentString(*data->sourcePath(), data->name(),
                                                    Attachment::DisplayStyle::thumbnailWithDetails,
                                                    Attachment::DisplaySize::large, store, {})
                    : services.attachmentString(data->data(), data->uti(), data->name(),
                                                Attachment::DisplayStyle::thumbnailWithDetails,
                                                Attachment::DisplaySize::large, store, {});
            // A lone file named "report" replaces the content text "report"; with a second
            // attachment both stay.
            replaceOrAppend(fragment, contentPlainText && count == 1 && *contentPlainText == data->name());
            separatorPending = false;
        }
    }
    return result;
}

} // namespace ondrix
