#pragma once
#include "OndrixMacEditorExport.h"
#include <QFont>
#include <QHash>
#include <QPointF>
#include <QRectF>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>
#include "OndrixMacEditor/TextEditor/TextAttachmentCell.h"
#include "Platform/Values/AttributedString.h"
#include "Editing/SectionTextLayout.h"

class QTextDocument;
class QTextCharFormat;
class QTextBlockFormat;

namespace platform {
class AttributedStringEditObservation;
} // namespace platform

namespace ondrix {

class AttachmentTextObject;

/// The layout-and-paint copy of a text view's attributed text. The text view
/// edits only its model; the mirror listens to the model's edit
/// announcements and, when it next looks (`sync`), replays just the
/// paragraphs they touched, so the model stays the one truth and no edit
/// costs a comparison of the whole text.
///
/// Positions are the model's: every paragraph ("\n", "\r" or U+2029 ends
/// one) is one block whose separator is one position; U+2028 stays inside
/// its block; U+FFFC is an inline object sized by what its attachment
/// shows. Inside tokens, spaces and hyphens are set in their no-break forms
/// so no line breaks there. Glyph ranges are treated as character ranges.
class ONDRIX_MAC_EDITOR_EXPORT TextDocumentMirror : public SectionTextLayout {
public:
    static constexpr int attachmentObjectType = 0x1000 + 17;
    static constexpr int attachmentProperty = 0x100000 + 17;
    static constexpr int attachmentIndexProperty = 0x100000 + 18;

    explicit TextDocumentMirror(std::shared_ptr<platform::MutableAttributedString> model);
    ~TextDocumentMirror() override;
    TextDocumentMirror(const TextDocumentMirror &) = delete;
    TextDocumentMirror &operator=(const TextDocumentMirror &) = delete;

    [[nodiscard]] std::shared_ptr<const platform::AttributedString> model() const { return m_model; }
    /// The document, brought up to date with the model first.
    [[nodiscard]] QTextDocument &document() const;
    /// Replays what changed in the model since the last replay; whether
    /// anything did.
    bool sync() const;
    /// How many attachment characters (U+FFFC) the model holds, kept up to
    /// date by the replays: a view with none has no object or widget to
    /// place, however long its text, without looking through it.
    [[nodiscard]] qsizetype attachmentCharacterCount() const;
    /// The number of blocks the last replay rebuilt (for measurement).
    [[nodiscard]] int lastReplayedBlockCount() const { return m_lastReplayedBlocks; }
    /// The paragraphs of the one replay since the last call, in document
    /// coordinates, from the line before the edit's first line: what a
    /// painter must draw again. None when nothing or more than one replay
    /// happened (positions moved: draw everything).
    [[nodiscard]] std::optional<QRectF> takeReplayedArea() const;
    /// Whether a replay happened that `takeReplayedArea` has not answered yet.
    [[nodiscard]] bool hasUntakenReplay() const { return m_replaysSinceTaken > 0; }
    /// Called at the model's first edit since the last replay, whoever makes
    /// it, so that a view can bring itself up to date with edits it did not
    /// make itself.
    void setModelEditedHandler(std::function<void()> handler) { m_modelEditedHandler = std::move(handler); }
    /// The model's edits since the last replay only changed attributes
    /// inside `range` that the document does not show (a widget's data):
    /// forgets them, so nothing there is laid out or painted again, unless an
    /// attachment there would now take another size than it was laid out at.
    /// Whether they were forgotten; otherwise the next replay takes them.
    bool forgetUnshownAttributeEdits(platform::Range range);
    /// Lays every attachment object out again at the size it takes now (an
    /// attachment that got or lost its view since its line was laid out
    /// takes its room from the view) and keeps those sizes as the ones
    /// shown. Whether any object now has another size than the one it was
    /// last laid out at, or one not known: then the view draws all again.
    bool layOutObjectsAgain() const;
    /// Whether the document shows exactly the model's characters, paragraphs
    /// and attachment objects. A debug check: the view runs it after each edit.
    [[nodiscard]] bool matchesModel() const;

    /// The width lines are broken at.
    void setTextWidth(qreal width);
    [[nodiscard]] qreal textWidth() const;
    /// The height the text would take at another width; the lines stay
    /// broken at the width they have.
    [[nodiscard]] qreal usedHeightAtWidth(qreal width);
    /// Text without a font attribute is set in this font.
    void setDefaultFont(const QFont &font);
    /// Drawn over link runs (the link colour).
    void setLinkAttributes(const QVariantMap &attributes);
    /// A rectangle at the top left of the text container that text flows
    /// around: the lines that cross it start at its right edge. Lines are
    /// pushed only in the first paragraph, and the document layout can push
    /// only its first line, so the rectangle must not reach below that line
    /// (a title beside a button, where it never does). None flows nothing.
    void setExclusionRect(const std::optional<QRectF> &rect);
    [[nodiscard]] const std::optional<QRectF> &exclusionRect() const { return m_exclusionRect; }
    /// What attachment cells are told of the view that draws them.
    void setCellContextProvider(std::function<TextAttachmentCellContext()> provider);

    // SectionTextLayout: coordinates of the text container (the document).
    [[nodiscard]] QRectF boundingRect(qsizetype characterIndex) const override;
    [[nodiscard]] qreal usedHeight() const override;
    [[nodiscard]] qsizetype glyphCharacterIndex(QPointF forPointInTextContainer) const override;
    /// The character at a point: with `exact`, -1 unless the point is on a
    /// character; otherwise the nearest caret position.
    [[nodiscard]] qsizetype characterIndex(QPointF at, bool exact) const;
    /// The rectangle of an attachment object, in document coordinates.
    [[nodiscard]] QRectF objectRect(qsizetype characterIndex) const;
    /// A long text still laid out in slices has the paragraphs around a
    /// character (`above` and `below` it, in height) laid out ahead of the
    /// ones above them, so a view can show them without laying out
    /// everything before (see `BlockOffsetDocumentLayout::layOutAround`).
    void layOutAround(qsizetype characterIndex, qreal above, qreal below) const;

    /// The drawing font of text attributes ("Avenir Next" resolves to the
    /// note font installed here).
    [[nodiscard]] static QFont qFontForAttributes(const platform::Attributes &attributes,
                                                  const QFont &fallback = QFont());

private:
    /// The model's edits since the last replay, folded into one: the
    /// touched range in the model's text now and the change in length.
    struct PendingEdit {
        platform::Range range;
        qsizetype changeInLength = 0;
        bool characters = true;
    };
    void noteEdit(platform::Range range, qsizetype changeInLength, bool characters) const;
    /// Everything again at the next replay (the document was cleared).
    void noteRebuild() const;
    /// Keeps the sizes the document's layout last gave the attachment
    /// objects as the ones shown; whether any differs from the one kept.
    bool keepLaidOutObjectSizes() const;
    void replay(qsizetype from, qsizetype toOld, qsizetype toNew, const platform::AttributedString &current) const;
    [[nodiscard]] QTextCharFormat charFormat(const platform::Attributes &attributes) const;
    [[nodiscard]] QTextBlockFormat blockFormat(const platform::Attributes &attributes) const;
    void formatBlocks(qsizetype from, qsizetype to, const platform::AttributedString &current) const;

    std::shared_ptr<platform::MutableAttributedString> m_model;
    std::unique_ptr<platform::AttributedStringEditObservation> m_modelEdits;
    std::unique_ptr<QTextDocument> m_document;
    std::unique_ptr<AttachmentTextObject> m_objects;
    mutable std::optional<PendingEdit> m_pendingEdit;
    mutable int m_lastReplayedBlocks = 0;
    mutable qsizetype m_attachmentCharacters = 0;
    mutable std::optional<platform::Range> m_replayedSinceTaken;
    mutable int m_replaysSinceTaken = 0;
    /// Where the last replay's edits began (within its first paragraph).
    mutable qsizetype m_replayedEditStart = 0;
    std::function<void()> m_modelEditedHandler;
    QFont m_defaultFont;
    QVariantMap m_linkAttributes;
    std::optional<QRectF> m_exclusionRect;
    /// The sizes of the attachment objects the last replays, or the last
    /// laying out of all objects, laid them out at.
    mutable QHash<const platform::TextAttachment *, QSizeF> m_replayedObjectSizes;
};

} // namespace ondrix
