#include "OndrixMacEditor/TextViewUtilities.h"
#include <QTextDocument>
#include "OndrixMacEditor/TextEditor/MirroredTextView.h"
#include "OndrixMacEditor/TextEditor/TextDocumentMirror.h"
#include "OrvexFoundation/Core/FatalError.h"

namespace ondrix {

namespace {

MirroredTextView &textViewOf(QWidget *textView) {
    auto *view = qobject_cast<MirroredTextView *>(textView);
    if (!view)
        orvex::fatalError(QStringLiteral("A text-system getter was asked of a view that is no text view"));
    return *view;
}

} // namespace

const std::shared_ptr<platform::MutableAttributedString> &getTextStorage(QWidget *textView) {
    const auto &storage = textViewOf(textView).textStorage();
    if (!storage)
        orvex::fatalError(QStringLiteral("The text view has no text storage"));
    return storage;
}

const TextDocumentMirror &getLayoutManager(QWidget *textView) { return textViewOf(textView).mirror(); }

QTextDocument &getTextContainer(QWidget *textView) { return textViewOf(textView).mirror().document(); }

EdgeInsets textContainerEdgeInsets(QWidget *textView) {
    const QSizeF inset = textViewOf(textView).textContainerInset();
    return EdgeInsets{inset.height(), inset.width(), 0, 0};
}

} // namespace ondrix
