/*
 * Turns a paragraph read from markup into a note paragraph. Attachment texts are put in first,
 * then a plain body paragraph may be promoted to a heading by its font size or, failing that, by
 * being bold throughout. The ENMLParagraph itself is left unchanged.
 */
#include "ImportExport/Markup/ENMLParagraph.h"
#include "Models/InlineStyle.h"
#include "Models/Paragraph.h"
#include "OrvexFoundation/Logging/Logger.h"
#include "OrvexFoundation/Text/AttributedStringUtilities.h"

namespace ondrix {

bool isEntirelyBold(const platform::AttributedString &text) {
    const QList<QVariantMap> runs = orvex::attributedRuns(text);
    if (runs.size() != 1)
        return false;
    const QVariant bold = runs.constFirst().value(QStringLiteral("attributes")).toMap().value(rawValue(InlineStyle::bold));
    // QVariant::toBool also reads strings, so only booleans and numbers are let through; a missing
    // attribute falls to the default.
    switch (bold.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return bold.toBool();
    default:
        return false;
    }
}

std::pair<platform::AttributedString, QList<Attachment>>
ENMLParagraph::textResolvingAttachments(const ENMLResources &resources) const {
    platform::MutableAttributedString resolved(text);
    QList<Attachment> resolvedAttachments;
    // Going from last to first keeps the earlier positions valid: with attachments at 1 and 4,
    // inserting at 4 does not move 1.
    for (auto attachment = attachments.crbegin(); attachment != attachments.crend(); ++attachment) {
        const auto resource = resources.constFind(attachment->hash);
        if (resource == resources.constEnd()) {
            orvex::Log().error([&] { return QStringLiteral("missing resource for attachment ") + attachment->hash; });
            continue;
        }
        resolved.insert(resource->second, std::clamp<qsizetype>(attachment->position, 0, resolved.length()));
        resolvedAttachments.append(resource->first);
    }
    return {resolved, resolvedAttachments};
}

Paragraph ENMLParagraph::makeParagraph(bool isInRun, const QList<double> &headingSizes,
                                       const ENMLResources &resources) const {
    const auto [resolvedText, resolvedAttachments] = textResolvingAttachments(resources);
    ParagraphStyle paragraphStyle = style;
    // Equal lengths mean that no attachment text was inserted.
    if (resolvedText.length() == text.length() && !isInRun && orvex::attributedRuns(text).size() <= 1 &&
        paragraphStyle.isEqualIgnoringIndentation(ParagraphStyle::body(0))) {
        // The place in the list gives the level: with sizes 24 and 18, a size of 18 has rank 1 and
        // becomes level 2. A size not listed gives -1 and leaves the choice to the bold test.
        const qsizetype rank = headingSizes.indexOf(size);
        if (rank >= 0 && rank <= 5)
            paragraphStyle = ParagraphStyle::heading(HeadingLevel(rank + 1));
        else if (isEntirelyBold(text))
            paragraphStyle = ParagraphStyle::heading(HeadingLevel::heading1);
    }
    Paragraph paragraph = Paragraph::withText(resolvedText, paragraphStyle);
    paragraph.setAttachments(resolvedAttachments);
    return paragraph;
}

} // namespace ondrix
