#pragma once
#include "OndrixExchangeExport.h"
#include <QHash>
#include <QList>
#include <QString>
#include <utility>
#include "Models/Attachment.h"
#include "Models/ParagraphStyle.h"
#include "Platform/Values/AttributedString.h"

namespace ondrix {

class Paragraph;

/// Where an en-media element stood in the pending text of a paragraph.
struct ONDRIX_EXCHANGE_EXPORT ENMLAttachment {
    QString hash;
    QString type;
    /// The text's length in UTF-16 units when the element was read.
    qsizetype position = 0;
};

/// The attachment and the text that stands for it, by resource hash.
using ENMLResources = QHash<QString, std::pair<Attachment, platform::AttributedString>>;

/// One paragraph read from note markup, before it becomes a note paragraph.
struct ONDRIX_EXCHANGE_EXPORT ENMLParagraph {
    double size = 0;
    platform::AttributedString text;
    ParagraphStyle style;
    QList<ENMLAttachment> attachments;

    /// The text with each resolved attachment's text inserted at its
    /// position, and the attachments resolved, last first. An attachment
    /// without a resource is logged and left out.
    [[nodiscard]] std::pair<platform::AttributedString, QList<Attachment>>
    textResolvingAttachments(const ENMLResources &using_) const;

    /// The note paragraph; a body paragraph that is not part of a run of
    /// alike paragraphs, holds one attribute run and no attachment becomes a
    /// heading by its rank among the sizes, or of the first level when it is
    /// entirely bold.
    [[nodiscard]] Paragraph makeParagraph(bool isInRun, const QList<double> &headingSizes,
                                          const ENMLResources &resources) const;
};

/// Whether the text is one attribute run carrying the bold style.
[[nodiscard]] ONDRIX_EXCHANGE_EXPORT bool isEntirelyBold(const platform::AttributedString &text);

} // namespace ondrix
