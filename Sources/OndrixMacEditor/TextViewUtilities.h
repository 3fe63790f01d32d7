#pragma once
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
[[nodiscard]] const std::shared_ptr<platform::MutableAttributedString> &getTextStorage(QWidget *textView);
/// What lays the text out and paints it.
[[nodiscard]] const TextDocumentMirror &getLayoutManager(QWidget *textView);
/// The laid-out text's container: the mirror's document, whose text width
/// is the container's width.
[[nodiscard]] QTextDocument &getTextContainer(QWidget *textView);
/// The text container's inset as edges: top the inset's height, left its
/// width, bottom and right 0.
[[nodiscard]] EdgeInsets textContainerEdgeInsets(QWidget *textView);

} // namespace ondrix
