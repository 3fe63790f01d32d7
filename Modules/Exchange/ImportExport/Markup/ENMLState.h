#pragma once
#include "OndrixExchangeExport.h"
#include <QList>
#include <QSet>
#include <QStringList>
#include <optional>
#include "ImportExport/Markup/ENMLParagraph.h"
#include "Models/ParagraphStyle.h"
#include "Platform/Values/AttributedString.h"

namespace ondrix {

/// What note markup has been read so far: the finished paragraphs and the
/// pending text of the paragraph being read, with the block context
/// (indentation, heading, code block, list) that applies to it.
class ONDRIX_EXCHANGE_EXPORT ENMLState {
public:
    struct StyleState {
        quint64 indent = 0;
        std::optional<HeadingLevel> heading;
        bool isCodeblock = false;
        std::optional<ListStyle> listStyle;
    };

    ENMLState() = default;

    QList<ENMLParagraph> info;
    QList<ENMLAttachment> attachments;
    /// Every size of a finished paragraph (0 for those without one).
    QSet<double> headingSizes;
    std::optional<double> currentSize;
    platform::MutableAttributedString text;
    std::optional<bool> checkboxState;
    StyleState styleState;
    /// Whether `<a href>` makes a link of its text (HTML and note markup
    /// read by their converters do).
    bool readsLinks = false;
    /// The targets of the links open around the text being read, innermost last.
    QStringList openLinks;

    /// Ends the pending text as a paragraph when it holds more than
    /// whitespace or an attachment (or, for a line break inside a code block,
    /// always), then starts a new pending text.
    void finishParagraph(bool force, const QString &elementName);
    /// The indentation of a left margin in pixels, 40 to a level; other
    /// units are ignored and a negative margin is logged and ignored.
    void setIndent(const QString &from);
};

} // namespace ondrix
