/*
 * Moves links between the note's metadata and the form the editor shows. Towards the view, stored
 * links that the note may hold are added through the style sheet. On the way back, links the note
 * may not hold are dropped, the view's links are reconciled with the stored ones, Markdown links
 * are converted, and the view's own link attributes are removed last, because the reconciling
 * reads them. The free functions at the end serve detection: they find links or phone numbers in
 * the text and mark those outside code and existing links.
 */
#include "TextTransformation/Links/LinkTransformer.h"

#include <QUrl>
#include "Models/InlineMetadata.h"
#include "OrvexFoundation/Core/StringAttribute.h"
#include "OrvexFoundation/Text/AttributedStringUtilities.h"
#include "Platform/Values/AttributedString.h"
#include "Platform/Text/TextCheckingResult.h"
#include "Platform/TextStyles/TextAttributeName.h"
#include "Models/InlineMetadataText.h"
#include "TextTransformation/Links/OpenableLink.h"
#include "TextTransformation/Links/PhoneNumberDetector.h"
#include "Models/InlineStyle.h"
#include "Models/ParagraphStyle.h"
#include "TextTransformation/StyleSheets/SectionStyleSheet.h"
#include "TextTransformation/Transformers/TransformContext.h"
#include "TextTransformation/Transformers/TransformerSupport.h"

namespace ondrix {

using platform::Range;

namespace {

const QString &linkKey() {
    static const QString key = detail::metadataKey(InlineMetadata::AttributeKey::link);
    return key;
}

// Nothing comes back when the value cannot be read as metadata or holds no link.
std::optional<QString> linkOf(const QVariant &value) {
    const std::optional<InlineMetadata> metadata =
        InlineMetadata::withStringAttributeValue(orvex::StringAttribute(linkKey(), value));
    return metadata ? metadata->linkPayload() : std::nullopt;
}

// Strict mode refuses a text with a space in it, where the default mode would mend it.
bool makesURL(const QString &text) {
    return !text.isEmpty() && QUrl(text, QUrl::StrictMode).isValid();
}

/// Drops stored link metadata the note may not hold (pasted note text,
/// imports, notes written before the rule): the words stay.
void removeLinksNotAllowedInNote(platform::MutableAttributedString &text) {
    QList<Range> refused;
    orvex::enumerate(text, linkKey(), std::nullopt, {}, [&](const QVariant &value, Range range, bool &) {
        if (!isLinkAllowedInNote(linkOf(value).value_or(QString())))
            refused.append(range);
    });
    for (const Range range : refused)
        text.removeAttribute(linkKey(), range);
}

} // namespace

const QString &LinkTransformer::markdownPattern() {
    // Group 1 is the label without the spaces around it, group 2 everything up to the first ")".
    // "[ site ](a.com/x)" gives "site" and "a.com/x".
    static const QString pattern = QStringLiteral(R"(\[\s*([^\[\]]+?)\s*\]\(([^\)]+)\))");
    return pattern;
}

void LinkTransformer::transformToView(platform::MutableAttributedString &text, const ParagraphStyle &,
                                      std::span<const Paragraph>) {
    QList<std::pair<Range, QString>> links;
    orvex::enumerate(text, linkKey(), std::nullopt, {}, [&](const QVariant &value, Range range, bool &) {
        // A script link stored before the rule existed is never shown live;
        // the way back from the view drops its metadata.
        if (const std::optional<QString> url = linkOf(value); url && isLinkAllowedInNote(*url))
            links.append({range, *url});
    });
    for (const auto &[range, url] : links)
        sectionStyleSheet()->addLink(text, range, url);
}

void LinkTransformer::transformFromView(platform::MutableAttributedString &text, ParagraphStyle &paragraphStyle) {
    // Stands before the condition, so that refused links also go from preformatted text and after
    // a deletion, when nothing is converted.
    removeLinksNotAllowedInNote(text);
    if (paragraphStyle.styleCase() != ParagraphStyle::Case::preformatted &&
        !transformContext()->behaviorFlags().textWasDeleted) {
        // View links come first: the Markdown step looks up the link metadata on the typed
        // address, which this call may just have written.
        convertViewLinks(text);
        replaceMarkdownMatches(text);
    }
    sectionStyleSheet()->removeLinks(text);
}

void LinkTransformer::convertViewLinks(platform::MutableAttributedString &in) {
    // A text that is nothing but the insertion-point placeholder is not rewritten to a display
    // form.
    const bool wholeIsPlaceholder = in.string() == detail::insertionPointPlaceholderText();
    QList<std::pair<Range, QString>> shownTexts;
    // The loop changes attributes only. New wording waits in shownTexts, so the ranges of the
    // later runs still hold.
    for (const platform::AttributeRun &run : in.runs()) {
        const auto stored = run.attributes.constFind(linkKey());
        std::optional<std::pair<QString, Range>> viewLink = sectionStyleSheet()->link(in, run.range.location);
        // Every link that enters a note passes here (typing, paste, import,
        // automation): a script link keeps its words and loses the link.
        if (viewLink && !isLinkAllowedInNote(viewLink->first))
            viewLink.reset();
        const std::optional<QString> view = viewLink ? std::optional<QString>(viewLink->first) : std::nullopt;
        // A link only in the view is stored, one only in the metadata was removed in the view and
        // is dropped, and one in both is compared.
        if (stored == run.attributes.cend() && view) {
            addInlineMetadata(in, InlineMetadata::link(*view), run.range);
        } else if (stored != run.attributes.cend() && !view) {
            in.removeAttribute(linkKey(), run.range);
        } else if (stored != run.attributes.cend() && view) {
            const std::optional<QString> old = linkOf(*stored);
            if (old && makesURL(*view) && makesURL(*old)) {
                // A stored link and the view's differ only when more than the
                // scheme the view may have added differs.
                QUrl components(*old);
                components.setScheme(QStringLiteral("http"));
                QUrl viewUrl(*view);
                QUrl viewAsHttp = viewUrl;
                viewAsHttp.setScheme(QStringLiteral("http"));
                if (!(viewUrl == QUrl(*old)) && !(viewAsHttp == components))
                    addInlineMetadata(in, InlineMetadata::link(*view), run.range);
            }
        }
        if (!wholeIsPlaceholder && view) {
            const QString runText = in.string().mid(run.range.location, run.range.length);
            if (runText == *view && makesURL(*view)) {
                const QString shown = urlDisplayForm(*view);
                if (shown != runText)
                    shownTexts.append({run.range, shown});
            }
        }
    }
    // Backwards, as a shorter text would shift the ranges after it.
    for (auto it = shownTexts.crbegin(); it != shownTexts.crend(); ++it)
        in.replaceCharacters(it->first, it->second);
}

void LinkTransformer::replaceMarkdownMatches(platform::MutableAttributedString &in) {
    const QString plain = in.string();
    // Every link's markup holds "](": a text without it is not matched.
    if (!plain.contains(QStringLiteral("](")))
        return;
    const QList<platform::TextCheckingResult> matches = detail::markupExpression(markdownPattern()).matches(plain);
    for (auto it = matches.crbegin(); it != matches.crend(); ++it) {
        const QString label = detail::groupText(*it, 1, plain).value_or(QString());
        QString url = detail::groupText(*it, 2, plain).value_or(QString());
        // The lookup reads the changed text, but only later matches have been replaced, so this
        // position is still right. A link found on the typed address wins over the typed
        // characters.
        const std::optional<InlineMetadata> detected =
            inlineMetadata(in, InlineMetadata::AttributeKey::link, it->range(2).location);
        if (detected && detected->linkPayload())
            url = *detected->linkPayload();
        // An address that is refused leaves the markup in the text as it was typed.
        if (!makesURL(url) || !isLinkAllowedInNote(url))
            continue;
        // Added before the markup is replaced, while the range still covers it exactly.
        addInlineMetadata(in, InlineMetadata::link(url), it->range());
        in.replaceCharacters(it->range(), label);
    }
}

namespace {

// Hands every found link outside the excluded keys to the handler.
bool handleOutsideExcludedText(platform::MutableAttributedString &text, const QList<DetectedLink> &found,
                               const std::function<void(const DetectedLink &)> &handler) {
    // Existing links, preformatted text and code are left alone; touching one of them anywhere
    // rules the found link out.
    static const QList<QString> excluded{linkKey(), rawValue(ParagraphStyle::AttributeKey::preformatted),
                                         rawValue(InlineStyle::fixedWidth)};
    bool handled = false;
    for (const DetectedLink &link : found) {
        if (detail::anyKeyOccurs(text, link.range, excluded))
            continue;
        handler(link);
        // Tells that the handler was called, not that it marked anything: the handlers below may
        // still turn a link down.
        handled = true;
    }
    return handled;
}

} // namespace

bool detect(platform::MutableAttributedString &text, const std::function<void(const DetectedLink &)> &handler) {
    return handleOutsideExcludedText(text, LinkDetector::links(text.string()), handler);
}

// Returns only the ranges it marked; a link whose URL is not valid is passed over.
QList<Range> detectLinks(platform::MutableAttributedString &text) {
    QList<Range> ranges;
    detect(text, [&](const DetectedLink &link) {
        const QUrl url(link.url);
        if (!url.isValid())
            return;
        text.addAttribute(platform::TextAttributeName::link, link.url, link.range);
        ranges.append(link.range);
    });
    return ranges;
}

QList<Range> detectPhoneNumbers(platform::MutableAttributedString &text) {
    QList<Range> ranges;
    const QList<DetectedLink> numbers =
        PhoneNumberDetector::phoneNumbers(text.string(), PhoneNumberDetector::currentRegion());
    handleOutsideExcludedText(text, numbers, [&](const DetectedLink &number) {
        // A number written with spaces makes no URL and stays unmarked.
        const QString url = QStringLiteral("tel:") + number.url.trimmed();
        if (!makesURL(url) || url.contains(u' '))
            return;
        // The number passed the strict test above, and its URL is stored in fully encoded form.
        text.addAttribute(platform::TextAttributeName::link, QUrl(url, QUrl::StrictMode).toString(QUrl::FullyEncoded),
                          number.range);
        ranges.append(number.range);
    });
    return ranges;
}

} // namespace ondrix
