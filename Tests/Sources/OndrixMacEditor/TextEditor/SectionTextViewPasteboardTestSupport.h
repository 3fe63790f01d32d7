/*
 * Lets pasteboard tests run without a window or a user. A test acts on the session's pasteboard
 * object, which turns to the recording host for the editor, the general board, text changes and
 * questions to the user. The host applies text changes to the real text storage, while beeps,
 * forwards and questions are only recorded and answered from flags. Flags must therefore be set
 * before the action, and the counters read after it.
 */
#pragma once
// A note in a scratch library shown by an editor on a headless text view,
// with a recording host for the pasteboard side of the view.
#include <QFile>
#include <QTemporaryDir>
#include "Models/InlineMetadata.h"
#include "Modules/Library/Controllers/SectionList/SectionControllerTestSupport.h"
#include "OndrixMacEditor/TextEditor/SectionTextViewPasteboard.h"
#include "OndrixMacEditor/TextEditor/SectionTextViewPasteboardHost.h"
#include "Support/Platform/MemoryPasteboard.h"

namespace pasteboardtest {

using namespace ondrix;

// A question or forward is recorded before its flag answers it, so a test can check both that it
// was asked and what followed from the answer.
class RecordingHost : public SectionTextViewPasteboardHost {
public:
    // Held weakly, so the host does not keep the editor alive; once the editor is gone,
    // sectionTextViewEditor answers null.
    std::weak_ptr<SectionTextViewEditor> editor;
    std::shared_ptr<HeadlessSectionTextView> view;
    // The board carries the general board's name because writing treats the general and drag
    // boards differently from others.
    platform::MemoryPasteboard general{platform::Pasteboard::generalName};
    bool sectionSelected = true;
    bool controlPressed = false;
    bool forwardPerforms = false;
    bool allowLarge = true;
    bool allowMany = true;
    int typingCounterResets = 0;
    int beeps = 0;
    int deletionsToLineStart = 0;
    QStringList forwarded;
    QStringList largeQuestions;
    QList<qsizetype> manyQuestions;

    std::shared_ptr<SectionTextViewEditor> sectionTextViewEditor() const override { return editor.lock(); }
    bool sectionIsSelected() const override { return sectionSelected; }
    void resetTypingCounters() override { ++typingCounterResets; }
    platform::Pasteboard &generalPasteboard() override { return general; }
    // Requires the view to be set, while a missing editor only skips the recording of the edit.
    void replaceCharactersForUserChange(platform::Range range, const platform::AttributedString &with) override {
        // The edit is noted before the text changes because the range describes the old text;
        // afterwards it could cover other characters.
        if (const auto bound = editor.lock())
            bound->addParagraphEdits(range);
        view->getTextStorage()->replaceCharacters(range, with);
        // Leaves the caret behind the new text: "XY" put in at 1 moves it to 3.
        view->setSelectedRange(platform::Range(range.location + with.length(), 0));
    }
    void deleteToBeginningOfLine() override { ++deletionsToLineStart; }
    bool forwardToNextResponder(const QString &action) override {
        forwarded.append(action);
        return forwardPerforms;
    }
    void beep() override { ++beeps; }
    bool controlKeyIsPressed() const override { return controlPressed; }
    bool confirmLargeAttachment(const QString &filePath) override {
        largeQuestions.append(filePath);
        return allowLarge;
    }
    bool confirmManyAttachments(qsizetype count) override {
        manyQuestions.append(count);
        return allowMany;
    }
};

/// Note N1 of store S1 in an editing session, and the view's pasteboard side.
struct PasteboardSession : sectioncontrollertest::Session {
    // The host must stay declared before the pasteboard, whose initializer uses it; members are
    // initialized in the order of declaration.
    RecordingHost host;
    SectionTextViewPasteboard pasteboard{host};

    explicit PasteboardSession(const Section &stored) : Session(stored) {
        // Attachments need the note's store on disk.
        (void)library.stores()->make(QStringLiteral("S1"));
        // The pasteboard already exists here, so it has to ask the host for the editor and view
        // when it needs them.
        host.editor = editor;
        host.view = view;
    }
    void select(const QString &text) {
        const qsizetype at = this->text().indexOf(text);
        // Only the first occurrence is selected. A failed assertion leaves this method but not the
        // calling test, which goes on with the old selection.
        ASSERT_GE(at, 0) << text.toStdString();
        view->setSelectedRange(platform::Range(at, text.size()));
    }
    void caretAt(qsizetype location) { view->setSelectedRange(platform::Range(location, 0)); }
    /// The attachments in the text, in order.
    [[nodiscard]] QList<InlineMetadata::AttachmentInfo> attachments() const {
        QList<InlineMetadata::AttachmentInfo> found;
        const auto storage = view->getTextStorage();
        const QString key = rawValue(InlineMetadata::AttributeKey::attachment);
        for (qsizetype index = 0; index < storage->length(); ++index) {
            // U+FFFC is the character that stands for an embedded object. Going character by
            // character counts two neighbouring attachments separately, and objects of other kinds
            // drop out below for lack of an attachment payload.
            if (storage->string().at(index) != QChar(0xFFFC))
                continue;
            const auto metadata = InlineMetadata::withStringAttributeValue({key, storage->attribute(key, index)});
            if (metadata && metadata->attachmentPayload())
                found.append(*metadata->attachmentPayload());
        }
        return found;
    }
};

/// A file of the given size (sparse, so large ones cost nothing).
inline QString fileOfSize(const QTemporaryDir &folder, const QString &name, qint64 size) {
    const QString path = folder.filePath(name);
    QFile file(path);
    // Writes one byte and lets resize set the final length. If a step fails, the caller gets an
    // empty path.
    if (!file.open(QIODevice::WriteOnly) || !file.write("x", 1) || !file.resize(size))
        return {};
    return path;
}

// The identifiers are the same for any name, which lets a test notice whether a paste replaced
// them.
inline InlineMetadata::AttachmentInfo attachmentInfo(const QString &name) {
    return InlineMetadata::AttachmentInfo(QStringLiteral("A1"), QStringLiteral("B1"), name,
                                          QStringLiteral("text/plain"), Attachment::DisplayStyle::thumbnail,
                                          Attachment::DisplaySize::small, false, name, 5);
}

} // namespace pasteboardtest
