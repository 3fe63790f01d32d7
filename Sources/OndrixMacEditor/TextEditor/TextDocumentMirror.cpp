#include "OndrixMacEditor/TextEditor/TextDocumentMirror.h"
#include <optional>
#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <algorithm>
#include "OndrixMacEditor/TextEditor/AttachmentTextObject.h"
#include "OndrixMacEditor/TextEditor/BlockOffsetDocumentLayout.h"
#include "OndrixMacEditor/TextEditor/SectionTypesetter.h"
#include "Platform/TextStyles/Color.h"
#include "Platform/TextStyles/Font.h"
#include "Platform/TextStyles/TextAttachment.h"
#include "Platform/TextStyles/TextAttributeName.h"
#include "Platform/TextStyles/TextParagraphStyle.h"
#include "Platform/Values/AttributedStringEditObservation.h"
#include "Platform/Values/Value.h"
#include "Models/InlineMetadata.h"
#include "OrvexFoundation/Core/AttributeCorrespondence.h"
#include "TextTransformation/Attachments/AttachmentDrawing.h"
#include "TextTransformation/ScreenStyleSheets/ScreenSectionStyleSheet.h"

namespace ondrix {

namespace names = platform::TextAttributeName;

namespace {

bool textDocumentMirrorEndsParagraph(QChar character) {
    const char16_t c = character.unicode();
    return c == u'\n' || c == u'\r' || c == 0x2029;
}

Qt::Alignment textDocumentMirrorAlignment(platform::TextAlignment alignment) {
    switch (alignment) {
    case platform::TextAlignment::left:
        return Qt::AlignLeft | Qt::AlignAbsolute;
    case platform::TextAlignment::right:
        return Qt::AlignRight | Qt::AlignAbsolute;
    case platform::TextAlignment::center:
        return Qt::AlignHCenter;
    case platform::TextAlignment::justified:
        return Qt::AlignJustify;
    case platform::TextAlignment::natural:
        break;
    }
    return Qt::AlignLeading;
}

/// The direction the first strongly directional character of the text
/// sets; none when it has no such character.
std::optional<Qt::LayoutDirection> firstStrongDirection(QStringView text) {
    for (const QChar character : text) {
        switch (character.direction()) {
        case QChar::DirL: return Qt::LeftToRight;
        case QChar::DirR:
        case QChar::DirAL: return Qt::RightToLeft;
        default: break;
        }
    }
    return std::nullopt;
}

/// The direction of a paragraph, as the document would find it itself. Set
/// on each block, it spares the document layout reading every block's text
/// again whenever it places the blocks below an edit.
Qt::LayoutDirection textDocumentMirrorDirection(const QString &paragraph) {
    return firstStrongDirection(paragraph).value_or(Qt::LeftToRight);
}

/// Whether the text holds a strongly directional character, which then
/// sets its paragraph's direction whatever follows.
bool textDocumentMirrorHasStrongDirection(QStringView text) { return firstStrongDirection(text).has_value(); }

/// Whether an edit changed nothing the document shows: it set or removed
/// only a paragraph's place in its note, which no format is made of. An
/// insertion in the middle of a long note gives every paragraph after it
/// another place; laying them all out again for that would show nothing new.
bool textDocumentMirrorShowsNothingOf(const platform::AttributedStringEdit &edit) {
    static const QString place = orvex::attributedStringKey(InlineMetadata::AttributeKey::paragraphPriority);
    return edit.changeInLength == 0 && !edit.actions.testFlag(platform::AttributedStringEditAction::characters) &&
           edit.attribute == place;
}

} // namespace

TextDocumentMirror::TextDocumentMirror(std::shared_ptr<platform::MutableAttributedString> model)
    : m_model(std::move(model)), m_document(std::make_unique<QTextDocument>()) {
    m_document->setUndoRedoEnabled(false);
    m_document->setDocumentMargin(0);
    // Paragraphs only: a keystroke lays out its own paragraph and moves the
    // ones below by their offsets, however long the note.
    m_document->setDocumentLayout(new BlockOffsetDocumentLayout(m_document.get()));
    m_objects = std::make_unique<AttachmentTextObject>([this]() { return m_model.get(); });
    m_document->documentLayout()->registerHandler(attachmentObjectType, m_objects.get());
    m_modelEdits = std::make_unique<platform::AttributedStringEditObservation>(
        m_model, [this](const platform::AttributedStringEdit &edit) {
            if (textDocumentMirrorShowsNothingOf(edit))
                return;
            noteEdit(edit.range, edit.changeInLength,
                     edit.actions.testFlag(platform::AttributedStringEditAction::characters));
        });
    noteRebuild();
}

TextDocumentMirror::~TextDocumentMirror() {
    m_modelEdits.reset();
    m_document.reset();
}

QTextDocument &TextDocumentMirror::document() const {
    sync();
    return *m_document;
}

void TextDocumentMirror::setTextWidth(qreal width) {
    // Qt lays the whole document out again at any width it is given, even
    // the one it has: a view that only grows taller keeps its lines.
    if (width == m_document->textWidth())
        return;
    m_document->setTextWidth(width);
    // Every object is laid out again at the new width and the view draws
    // all of it: those are the sizes shown from now on.
    if (m_attachmentCharacters > 0) {
        (void)m_document->documentLayout()->documentSize();
        (void)keepLaidOutObjectSizes();
    } else {
        m_replayedObjectSizes.clear();
    }
}

qreal TextDocumentMirror::usedHeightAtWidth(qreal width) {
    // Back at its width the document is laid out as it was, so the objects
    // keep the sizes they are shown at.
    sync();
    const qreal kept = textWidth();
    const QHash<const platform::TextAttachment *, QSizeF> shown = m_replayedObjectSizes;
    setTextWidth(width);
    if (const auto *offsets = qobject_cast<const BlockOffsetDocumentLayout *>(m_document->documentLayout()))
        offsets->layOutWhole();
    const qreal height = usedHeight();
    setTextWidth(kept);
    m_replayedObjectSizes = shown;
    return height;
}

void TextDocumentMirror::setExclusionRect(const std::optional<QRectF> &rect) {
    if (rect == m_exclusionRect)
        return;
    m_exclusionRect = rect;
    sync();
    formatBlocks(0, 0, *m_model);
    m_document->markContentsDirty(0, m_document->firstBlock().length());
    // The first paragraph's lines moved: no replayed area covers that.
    ++m_replaysSinceTaken;
}

qreal TextDocumentMirror::textWidth() const {
    return m_document->textWidth();
}

void TextDocumentMirror::setDefaultFont(const QFont &font) {
    m_defaultFont = font;
    m_replayedObjectSizes.clear();
    m_document->setDefaultFont(font);
    // Everything is set again in the new default.
    m_document->clear();
    m_attachmentCharacters = 0;
    noteRebuild();
}

void TextDocumentMirror::setLinkAttributes(const QVariantMap &attributes) {
    m_linkAttributes = attributes;
    m_document->clear();
    m_attachmentCharacters = 0;
    noteRebuild();
}

void TextDocumentMirror::setCellContextProvider(std::function<TextAttachmentCellContext()> provider) {
    m_objects->setCellContextProvider(std::move(provider));
}

QFont TextDocumentMirror::qFontForAttributes(const platform::Attributes &attributes, const QFont &fallback) {
    const QVariant value = attributes.value(names::font);
    if (value.typeId() != qMetaTypeId<platform::Font>())
        return fallback;
    const auto font = value.value<platform::Font>();
    QFont result = attachmentdrawing::qFont(font);
    const QString family = font.family();
    if (family.startsWith(QLatin1String("Avenir Next")) || family.startsWith(QLatin1String("AvenirNext")))
        result.setFamilies({ScreenSectionStyleSheet::noteFontFamily()});
    else if (family == QLatin1String("Apple Color Emoji"))
        result.setFamilies({QStringLiteral("Noto Color Emoji")});
    if (font.traits().testFlag(platform::FontTrait::monospace))
        result.setStyleHint(QFont::Monospace);
    return result;
}

QTextCharFormat TextDocumentMirror::charFormat(const platform::Attributes &attributes) const {
    QTextCharFormat format;
    format.setFont(qFontForAttributes(attributes, m_defaultFont), QTextCharFormat::FontPropertiesAll);
    platform::Attributes effective = attributes;
    if (attributes.contains(names::link)) {
        for (auto it = m_linkAttributes.cbegin(); it != m_linkAttributes.cend(); ++it)
            effective.insert(it.key(), it.value());
        format.setAnchor(true);
        format.setAnchorHref(attributes.value(names::link).toString());
    }
    const QVariant foreground = effective.value(names::foregroundColor);
    if (foreground.typeId() == qMetaTypeId<platform::Color>())
        format.setForeground(attachmentdrawing::qColor(foreground.value<platform::Color>()));
    const QVariant background = effective.value(names::backgroundColor);
    if (background.typeId() == qMetaTypeId<platform::Color>())
        format.setBackground(attachmentdrawing::qColor(background.value<platform::Color>()));
    if (effective.value(names::underlineStyle).toInt() != 0)
        format.setFontUnderline(true);
    if (effective.value(names::strikethroughStyle).toInt() != 0)
        format.setFontStrikeOut(true);
    const int superscript = effective.value(names::superscript).toInt();
    if (superscript > 0)
        format.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
    else if (superscript < 0)
        format.setVerticalAlignment(QTextCharFormat::AlignSubScript);
    else if (effective.contains(names::baselineOffset)) {
        const double offset = effective.value(names::baselineOffset).toDouble();
        const double size = format.font().pointSizeF() > 0 ? format.font().pointSizeF() : 12;
        if (offset != 0)
            format.setBaselineOffset(100.0 * offset / size);
    }
    return format;
}

QTextBlockFormat TextDocumentMirror::blockFormat(const platform::Attributes &attributes) const {
    QTextBlockFormat format;
    const QVariant value = attributes.value(names::paragraphStyle);
    if (value.typeId() != qMetaTypeId<platform::TextParagraphStyle>())
        return format;
    const auto style = value.value<platform::TextParagraphStyle>();
    format.setLeftMargin(style.headIndent);
    format.setTextIndent(style.firstLineHeadIndent - style.headIndent);
    if (style.tailIndent < 0)
        format.setRightMargin(-style.tailIndent);
    format.setTopMargin(style.paragraphSpacingBefore);
    format.setBottomMargin(style.paragraphSpacing);
    format.setAlignment(textDocumentMirrorAlignment(style.alignment));
    if (style.minimumLineHeight > 0)
        format.setLineHeight(style.minimumLineHeight, QTextBlockFormat::MinimumHeight);
    else if (style.lineSpacing > 0)
        format.setLineHeight(style.lineSpacing, QTextBlockFormat::LineDistanceHeight);
    QList<QTextOption::Tab> tabs;
    for (const platform::TextTab &tab : style.tabStops)
        tabs.append(QTextOption::Tab(tab.location, tab.alignment == platform::TextAlignment::right
                                                       ? QTextOption::RightTab
                                                       : tab.alignment == platform::TextAlignment::center
                                                             ? QTextOption::CenterTab
                                                             : QTextOption::LeftTab));
    if (!tabs.isEmpty())
        format.setTabPositions(tabs);
    return format;
}

void TextDocumentMirror::noteEdit(platform::Range range, qsizetype changeInLength, bool characters) const {
    if (!m_pendingEdit) {
        m_pendingEdit = PendingEdit{range, changeInLength, characters || changeInLength != 0};
        if (m_modelEditedHandler)
            m_modelEditedHandler();
        return;
    }
    // The pending range, in the text before this edit, carried over it: its
    // end moves with the text behind the edit, or onto the edit's end when
    // the edit swallowed it.
    const platform::Range pending = m_pendingEdit->range;
    const qsizetype replacedEnd = range.end() - changeInLength;
    qsizetype pendingEnd = pending.end();
    if (pendingEnd >= replacedEnd && pendingEnd > range.location)
        pendingEnd += changeInLength;
    else if (pendingEnd > range.location)
        pendingEnd = range.end();
    const qsizetype start = std::min(pending.location, range.location);
    const qsizetype end = std::max(pendingEnd, range.end());
    m_pendingEdit = PendingEdit{platform::Range(start, end - start), m_pendingEdit->changeInLength + changeInLength,
                                m_pendingEdit->characters || characters || changeInLength != 0};
}

bool TextDocumentMirror::forgetUnshownAttributeEdits(platform::Range range) {
    if (!m_pendingEdit || m_pendingEdit->characters || m_pendingEdit->changeInLength != 0 ||
        m_pendingEdit->range.location < range.location || m_pendingEdit->range.end() > range.end() ||
        range.end() > m_model->length() || m_model->length() != m_document->characterCount() - 1)
        return false;
    const QString &text = m_model->string();
    for (qsizetype at = range.location; at < range.end(); ++at) {
        if (text.at(at).unicode() != 0xFFFC)
            continue;
        QTextCursor cursor(m_document.get());
        cursor.setPosition(int(at) + 1);
        const QTextCharFormat format = cursor.charFormat();
        const auto attachment = platform::textAttachment(format.property(attachmentProperty));
        if (!attachment || format.objectType() != attachmentObjectType)
            return false;
        // Both the size the object was last laid out at where the view drew
        // it (a replay, a new width) and the one the document last asked for
        // must be the size it would take now.
        const QSizeF now = m_objects->measure(m_document.get(), int(at), format);
        const std::optional<QSizeF> asked = m_objects->laidOutSize(attachment.get());
        const auto replayed = m_replayedObjectSizes.constFind(attachment.get());
        if (!asked || *asked != now || replayed == m_replayedObjectSizes.cend() || *replayed != now)
            return false;
    }
    m_pendingEdit.reset();
    return true;
}

bool TextDocumentMirror::layOutObjectsAgain() const {
    sync();
    const QString &text = m_model->string();
    for (qsizetype at = text.indexOf(QChar(0xFFFC)); at >= 0; at = text.indexOf(QChar(0xFFFC), at + 1))
        m_document->markContentsDirty(int(at), 1);
    // Asking for the size lays the whole document out.
    (void)m_document->documentLayout()->documentSize();
    return keepLaidOutObjectSizes();
}

bool TextDocumentMirror::keepLaidOutObjectSizes() const {
    // Edits not replayed yet: the document's positions are not the model's,
    // and their replay keeps the sizes of what they touch.
    if (m_pendingEdit || m_model->length() != m_document->characterCount() - 1) {
        m_replayedObjectSizes.clear();
        return true;
    }
    const QString &text = m_model->string();
    bool resized = false;
    for (qsizetype at = text.indexOf(QChar(0xFFFC)); at >= 0; at = text.indexOf(QChar(0xFFFC), at + 1)) {
        QTextCursor cursor(m_document.get());
        cursor.setPosition(int(at) + 1);
        const auto attachment = platform::textAttachment(cursor.charFormat().property(attachmentProperty));
        if (!attachment)
            continue;
        const std::optional<QSizeF> laidOut = m_objects->laidOutSize(attachment.get());
        if (!laidOut) {
            m_replayedObjectSizes.remove(attachment.get());
            resized = true;
            continue;
        }
        const auto known = m_replayedObjectSizes.constFind(attachment.get());
        if (known == m_replayedObjectSizes.cend() || *known != *laidOut)
            resized = true;
        m_replayedObjectSizes.insert(attachment.get(), *laidOut);
    }
    return resized;
}

void TextDocumentMirror::noteRebuild() const {
    const qsizetype length = m_model->length();
    m_pendingEdit = PendingEdit{platform::Range(0, length), length - (m_document->characterCount() - 1), true};
}

bool TextDocumentMirror::sync() const {
    const qsizetype length = m_model->length();
    const qsizetype mirroredLength = m_document->characterCount() - 1;
    // What the announcements say must add up to the model's length; when it
    // does not (an edit went unannounced) everything is set again rather
    // than shown wrong.
    if (!m_pendingEdit) {
        if (length == mirroredLength)
            return false;
        noteRebuild();
    } else if (mirroredLength + m_pendingEdit->changeInLength != length || m_pendingEdit->range.location < 0 ||
               m_pendingEdit->range.end() > length) {
        noteRebuild();
    }
    const PendingEdit edit = *m_pendingEdit;
    m_pendingEdit.reset();
    const qsizetype start = edit.range.location;
    const qsizetype replacedEnd = std::max(start, edit.range.end() - edit.changeInLength);

    // Whole paragraphs are replayed: from the block holding the first change
    // to the end of the block holding the last.
    const QTextBlock first = m_document->findBlock(int(start));
    const QTextBlock last = m_document->findBlock(int(replacedEnd));
    const qsizetype from = first.isValid() ? first.position() : 0;
    const qsizetype toOld = last.isValid() ? last.position() + last.length() - 1 : mirroredLength;
    replay(from, toOld, toOld + edit.changeInLength, *m_model);
    m_replayedEditStart = std::max(from, start);
    return true;
}

void TextDocumentMirror::replay(qsizetype from, qsizetype toOld, qsizetype toNew,
                                const platform::AttributedString &current) const {
    // The attachment characters of the paragraphs replaced go with them.
    for (QTextBlock block = m_document->findBlock(int(from)); block.isValid() && block.position() < toOld;
         block = block.next())
        m_attachmentCharacters -= block.text().count(QChar(0xFFFC));
    QTextCursor cursor(m_document.get());
    cursor.beginEditBlock();
    cursor.setPosition(int(from));
    cursor.setPosition(int(toOld), QTextCursor::KeepAnchor);
    cursor.removeSelectedText();

    const platform::Range range(from, toNew - from);
    const platform::AttributedString piece = current.attributedSubstring(range);
    const QString laidOut = SectionTypesetter::unbreakableTokenText(piece);
    m_attachmentCharacters += laidOut.count(QChar(0xFFFC));
    int blocks = 1;
    for (const platform::AttributeRun &run : piece.runs()) {
        const QTextCharFormat format = charFormat(run.attributes);
        qsizetype pending = run.range.location;
        const auto flush = [&](qsizetype upTo) {
            if (upTo > pending)
                cursor.insertText(laidOut.mid(pending, upTo - pending), format);
        };
        for (qsizetype index = run.range.location; index < run.range.end(); ++index) {
            const QChar character = laidOut.at(index);
            if (textDocumentMirrorEndsParagraph(character)) {
                flush(index);
                cursor.insertBlock(QTextBlockFormat(), format);
                ++blocks;
                pending = index + 1;
            } else if (character.unicode() == 0xFFFC) {
                flush(index);
                QTextCharFormat object = format;
                const QVariant attachment = run.attributes.value(names::attachment);
                if (const auto held = platform::textAttachment(attachment)) {
                    object.setObjectType(attachmentObjectType);
                    object.setProperty(attachmentProperty, attachment);
                    // A cell places its picture by the offset itself.
                    if (attachmentCell(*held))
                        object.clearProperty(QTextFormat::TextBaselineOffset);
                }
                cursor.insertText(QString(QChar(0xFFFC)), object);
                pending = index + 1;
            }
        }
        flush(run.range.end());
    }
    // Inside the one edit block, so the layout hears of the replay once and
    // lays the re-formatted blocks out with the new text in one pass.
    formatBlocks(from, toNew, current);
    cursor.endEditBlock();
    // Looked for in the replayed paragraphs only, not on to the note's end.
    for (qsizetype offset = laidOut.indexOf(QChar(0xFFFC)); offset >= 0; offset = laidOut.indexOf(QChar(0xFFFC), offset + 1)) {
        const qsizetype at = from + offset;
        QTextCursor object(m_document.get());
        object.setPosition(int(at) + 1);
        const QTextCharFormat format = object.charFormat();
        if (const auto attachment = platform::textAttachment(format.property(attachmentProperty)))
            m_replayedObjectSizes.insert(attachment.get(), m_objects->measure(m_document.get(), int(at), format));
    }
    m_lastReplayedBlocks = blocks;
    m_replayedSinceTaken = platform::Range(from, toNew - from);
    ++m_replaysSinceTaken;
}

void TextDocumentMirror::formatBlocks(qsizetype from, qsizetype to, const platform::AttributedString &current) const {
    QTextCursor cursor(m_document.get());
    for (QTextBlock block = m_document->findBlock(int(from)); block.isValid() && block.position() <= to;
         block = block.next()) {
        const qsizetype position = block.position();
        const platform::Attributes attributes =
            position < current.length() ? current.attributes(position)
                                        : (current.length() > 0 ? current.attributes(current.length() - 1)
                                                                : platform::Attributes());
        cursor.setPosition(int(position));
        QTextBlockFormat format = blockFormat(attributes);
        format.setLayoutDirection(textDocumentMirrorDirection(block.text()));
        // The first line starts behind the excluded rectangle when it
        // crosses it (the rectangle starts at the container's left edge).
        if (position == 0 && m_exclusionRect && m_exclusionRect->left() <= 0 && m_exclusionRect->top() <= 0 &&
            !m_exclusionRect->isEmpty())
            format.setTextIndent(format.textIndent() + std::max<qreal>(0, m_exclusionRect->right() - format.leftMargin()));
        cursor.setBlockFormat(format);
        cursor.setBlockCharFormat(charFormat(attributes));
    }
}

bool TextDocumentMirror::matchesModel() const {
    sync();
    const QString model = m_model->string();
    if (m_document->characterCount() != model.size() + 1)
        return false;
    QTextBlock block = m_document->begin();
    qsizetype index = 0;
    for (; block.isValid(); block = block.next()) {
        if (block.position() != index)
            return false;
        const QString text = block.text();
        for (qsizetype offset = 0; offset < text.size(); ++offset, ++index) {
            const QChar modelCharacter = model.at(index);
            if (textDocumentMirrorEndsParagraph(modelCharacter) ||
                !SectionTypesetter::laidOutCharacterMatches(text.at(offset), modelCharacter))
                return false;
        }
        if (block.next().isValid()) {
            if (index >= model.size() || !textDocumentMirrorEndsParagraph(model.at(index)))
                return false;
            ++index;
        }
    }
    if (index != model.size())
        return false;
    // Every attachment character is an object with its own attachment.
    bool objectsMatch = true;
    m_model->enumerateAttribute(names::attachment, m_model->wholeRange(), {},
                                [&](const QVariant &value, platform::Range run, bool &stop) {
                                    if (!platform::textAttachment(value))
                                        return;
                                    for (qsizetype at = run.location; at < run.end(); ++at) {
                                        if (model.at(at).unicode() != 0xFFFC)
                                            continue;
                                        QTextCursor cursor(m_document.get());
                                        cursor.setPosition(int(at) + 1);
                                        const QTextCharFormat format = cursor.charFormat();
                                        if (format.objectType() != attachmentObjectType ||
                                            platform::textAttachment(format.property(attachmentProperty)) !=
                                                platform::textAttachment(value)) {
                                            objectsMatch = false;
                                            stop = true;
                                            return;
                                        }
                                    }
                                });
    return objectsMatch;
}

void TextDocumentMirror::layOutAround(qsizetype characterIndex, qreal above, qreal below) const {
    sync();
    if (const auto *offsets = qobject_cast<const BlockOffsetDocumentLayout *>(m_document->documentLayout()))
        offsets->layOutAround(int(std::clamp<qsizetype>(characterIndex, 0, m_model->length())), above, below);
}

QRectF TextDocumentMirror::boundingRect(qsizetype characterIndex) const {
    sync();
    const qsizetype length = m_model->length();
    const qsizetype index = std::clamp<qsizetype>(characterIndex, 0, length);
    const QTextBlock block = m_document->findBlock(int(index));
    if (!block.isValid())
        return {};
    const QRectF blockRect = m_document->documentLayout()->blockBoundingRect(block);
    const QTextLayout *layout = block.layout();
    const int position = int(index - block.position());
    if (!layout || layout->lineCount() == 0)
        return QRectF(blockRect.left(), blockRect.top(), 0, blockRect.height());
    const QTextLine line = layout->lineForTextPosition(position);
    if (!line.isValid())
        return QRectF(blockRect.left(), blockRect.top(), 0, blockRect.height());
    const qreal x = line.cursorToX(position);
    qreal width = 0;
    if (index < length && position < block.length() - 1)
        width = std::abs(line.cursorToX(position + 1) - x);
    return QRectF(blockRect.left() + x, blockRect.top() + line.y(), width, line.height());
}

qsizetype TextDocumentMirror::attachmentCharacterCount() const {
    sync();
    return m_attachmentCharacters;
}

std::optional<QRectF> TextDocumentMirror::takeReplayedArea() const {
    sync();
    const int replays = m_replaysSinceTaken;
    const std::optional<platform::Range> replayed = m_replayedSinceTaken;
    m_replaysSinceTaken = 0;
    m_replayedSinceTaken.reset();
    if (replays != 1 || !replayed)
        return std::nullopt;
    const platform::Range range = *replayed;
    const QTextBlock first = m_document->findBlock(int(range.location));
    const QTextBlock last = m_document->findBlock(int(range.end()));
    if (!first.isValid() || !last.isValid())
        return std::nullopt;
    const QAbstractTextDocumentLayout *layout = m_document->documentLayout();
    // A long text laid out in slices is drawn whole: what it replaced is
    // not measured ahead of its slice.
    if (const auto *offsets = qobject_cast<const BlockOffsetDocumentLayout *>(layout);
        offsets && !offsets->isLaidOutThrough(last.blockNumber()))
        return std::nullopt;
    const QRectF top = layout->blockBoundingRect(first);
    const QRectF bottom = layout->blockBoundingRect(last);
    qreal from = top.top();
    // Lines are broken from the paragraph's start, so the lines above the
    // one before the edit's first line are as they were: a keystroke in a
    // long paragraph draws again only from there down. Not when the edit
    // may have turned the paragraph's direction (no strong character before
    // it) or its format (an edit from its start).
    const qsizetype offset = m_replayedEditStart - first.position();
    const QTextLayout *lines = first.layout();
    if (offset > 0 && offset < first.length() && lines && lines->lineCount() > 1 &&
        textDocumentMirrorHasStrongDirection(QStringView(first.text()).first(offset))) {
        const QTextLine line = lines->lineForTextPosition(int(offset));
        if (line.isValid() && line.lineNumber() >= 2)
            from = top.top() + lines->lineAt(line.lineNumber() - 1).y();
    }
    return QRectF(0, from, std::max(m_document->textWidth(), m_document->size().width()), bottom.bottom() - from);
}

qreal TextDocumentMirror::usedHeight() const {
    sync();
    return m_document->size().height();
}

qsizetype TextDocumentMirror::characterIndex(QPointF at, bool exact) const {
    sync();
    const int hit = m_document->documentLayout()->hitTest(at, exact ? Qt::ExactHit : Qt::FuzzyHit);
    if (hit < 0)
        return -1;
    return std::min<qsizetype>(hit, m_model->length());
}

qsizetype TextDocumentMirror::glyphCharacterIndex(QPointF at) const {
    const qsizetype exact = characterIndex(at, true);
    if (exact >= 0)
        return exact;
    const QString &text = m_model->string();
    if (text.isEmpty())
        return 0;
    // The nearest caret position lies after the glyph for a point on its
    // right half or right of its line: step back onto that glyph when it is
    // on the same line.
    const qsizetype caret = characterIndex(at, false);
    if (caret >= text.size())
        return text.size() - 1;
    if (caret <= 0)
        return 0;
    if (text.at(caret) == u'\n')
        return text.at(caret - 1) == u'\n' ? caret : caret - 1;
    const QRectF glyph = boundingRect(caret);
    const bool sameLine = qFuzzyCompare(boundingRect(caret - 1).top() + 1, glyph.top() + 1);
    return glyph.left() > at.x() && sameLine ? caret - 1 : caret;
}

QRectF TextDocumentMirror::objectRect(qsizetype characterIndex) const {
    sync();
    const QTextBlock block = m_document->findBlock(int(characterIndex));
    if (!block.isValid() || !block.layout())
        return {};
    const QRectF blockRect = m_document->documentLayout()->blockBoundingRect(block);
    const int position = int(characterIndex - block.position());
    const QTextLine line = block.layout()->lineForTextPosition(position);
    if (!line.isValid())
        return {};
    QTextCursor cursor(m_document.get());
    cursor.setPosition(int(characterIndex) + 1);
    const QTextCharFormat format = cursor.charFormat();
    QSizeF size = m_objects->measure(m_document.get(), int(characterIndex), format);
    const qreal x = line.cursorToX(position);
    // Objects sit on the baseline; a cell's picture may reach below it.
    const qreal top = line.y() + line.ascent() - size.height();
    if (const auto attachment = platform::textAttachment(format.property(attachmentProperty)))
        if (const auto cell = attachmentCell(*attachment))
            size = m_objects->cellFrame(*cell, *attachment, m_document.get(), int(characterIndex)).size();
    return QRectF(blockRect.left() + x, blockRect.top() + top, size.width(), size.height());
}

} // namespace ondrix
