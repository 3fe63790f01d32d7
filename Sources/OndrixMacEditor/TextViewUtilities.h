#pragma once
#include "OndrixMacEditorExport.h"
#include <memory>
#include "OndrixMacEditor/ViewUtilities.h"

class QTextDocument;
class QWidget;

namespace platform {
class MutableAttributedString;
}

namespace ondrix {

class TextDocumentMirror;

// One set of names for reaching a text view's text system, for code that
// holds the view only as a widget. The view must be one of our text views
// (a `MirroredTextView`): any other widget is a programming error that
// stops the process.

/// The attributed text the view edits: the model, never its layout copy.
[[nodiscard]] ONDRIX_MAC_EDITOR_EXPORT const std::shared_ptr<platform::MutableAttributedString> &getTextStorage(QWidget *textView);
/// What lays the text out and paints it.
[[nodiscard]] ONDRIX_MAC_EDITOR_EXPORT const TextDocumentMirror &getLayoutManager(QWidget *textView);
/// The laid-out text's container: the mirror's document, whose text width
/// is the container's width.
[[nodiscard]] ONDRIX_MAC_EDITOR_EXPORT QTextDocument &getTextContainer(QWidget *textView);
/// The text container's inset as edges: top the inset's height, left its
/// width, bottom and right 0.
[[nodiscard]] ONDRIX_MAC_EDITOR_EXPORT EdgeInsets textContainerEdgeInsets(QWidget *textView);

} // namespace ondrix
