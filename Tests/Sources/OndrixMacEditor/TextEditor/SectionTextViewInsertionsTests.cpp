/*
 * Runs a SectionTextView against a recording editor and checks what it passes on when it inserts
 * the date, the time or a drawing, and when it previews an attachment. The fakes note file state
 * at the moment of each call, since a file may be gone by the time a test asserts.
 * InsertionSession wires view, editor and a one-paragraph note together, and the tests then read
 * the outcome from the fakes' lists.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include "LibraryManager/Preferences/PreferenceKey.h"
#include "LibraryManager/Preferences/Preferences.h"
#include "OndrixMacEditor/TextEditor/FilePreviewPanel.h"
#include "Sources/OndrixMacEditor/TextEditor/SectionTextViewCommandTestSupport.h"
#include "TextTransformation/Actions/TextCommand.h"
#include "TextTransformation/Attachments/OndrixDrawing.h"

using namespace commandtest;
using platform::Range;

namespace {

/// Records the text and files the view hands over, and serves preview copies.
class InsertionRecordingEditor final : public CommandRecordingEditor {
public:
    QStringList replacedTexts;
    struct FileInsertion {
        QString path;
        bool existed;
        QFileDevice::Permissions folderPermissions;
        QByteArray drawingData;
        Attachment::DisplayStyle style;
        Attachment::DisplaySize size;
    };
    QList<FileInsertion> files;
    std::optional<QString> previewCopy;
    // The resist flag as it stood at each request for a copy; it is down again once the preview
    // call returns, so a later look would miss it.
    QList<bool> resistingWhenAsked;

    void replaceSelection(const platform::AttributedString &with) override { replacedTexts.append(with.string()); }
    std::optional<InlineMetadata::AttachmentInfo> replaceSelection(const QString &withFileAt, Attachment::DisplayStyle style,
                                                                   Attachment::DisplaySize size) override {
        // Reading the file back through OndrixDrawing shows it can be loaded, not just that it
        // exists. A file that cannot be read is recorded with empty bytes.
        const std::optional<OndrixDrawing> drawing = OndrixDrawing::withPath(withFileAt);
        files.append({withFileAt, QFile::exists(withFileAt), QFileInfo(QFileInfo(withFileAt).path()).permissions(),
                      drawing ? drawing->drawingData().value_or(QByteArray()) : QByteArray(), style, size});
        // No attachment is reported back, so the drawing test also shows that the folder is
        // removed in that case.
        return std::nullopt;
    }
    std::optional<QString> previewCopyOfAttachmentFile(const InlineMetadata::AttachmentInfo &) override {
        resistingWhenAsked.append(shouldResistEndEditing);
        return previewCopy;
    }
};

class RecordingPreviewPanel final : public FilePreviewPanel {
public:
    struct Shown {
        QString path;
        QString title;
        bool reload;
        QFileDevice::Permissions permissions;
    };
    QList<Shown> shown;
    // The panel counts as existing from its first show on. That is why the first preview request
    // must arrive with reload false and the second with reload true.
    bool exists() const override { return !shown.isEmpty(); }
    void show(const QString &path, const QString &title, bool reload) override {
        shown.append({path, title, reload, QFileInfo(path).permissions()});
    }
};

struct InsertionSession {
    // Declared first and so destroyed last, after the session has let go of the editor that was
    // given its address.
    SectionTextView view;
    std::shared_ptr<InsertionRecordingEditor> editor = std::make_shared<InsertionRecordingEditor>();
    std::shared_ptr<SectionController> controller;
    InsertionSession() {
        view.resize(300, 200);
        view.show();
        view.setSectionTextViewEditor(editor);
        editor->view = &view;
        controller = SectionController::withSection(texteditortest::bodyNote({QStringLiteral("one")}), nullptr);
        editor->setSectionController(controller);
        // Comes last because the view, the editor and the note's controller must already be joined
        // for the text to reach the view.
        controller->populateTextViewWithViewSection();
    }
};

InlineMetadata::AttachmentInfo insertionsAttachmentInfo() {
    return InlineMetadata::AttachmentInfo(QStringLiteral("A1"), QStringLiteral("B1"), QStringLiteral("report.final.pdf"),
                                          std::nullopt, Attachment::DisplayStyle::thumbnail, Attachment::DisplaySize::large,
                                          false, std::nullopt, 10);
}

} // namespace

TEST(SectionTextViewInsertions, TheCurrentDateAndTimeGoToTheEditorAsPlainText) {
    InsertionSession session;
    session.view.performAction(QStringLiteral("insertCurrentDate:"));
    session.view.performAction(QStringLiteral("insertCurrentTime:"));
    // The expected strings come from running the same commands again, so the test carries no date
    // or time format of its own.
    EXPECT_EQ(session.editor->replacedTexts, (QStringList{TextCommand::date().execute(), TextCommand::time().execute()}));
    EXPECT_EQ(session.editor->textWasEditedCalls, 0) << "no command frame";
}

TEST(SectionTextViewInsertions, ADrawingIsWrittenToAPrivateFolderThatIsRemovedAfterwards) {
    const PreferenceKey styleKey(QStringLiteral("attachmentDisplayStyle"), true);
    const PreferenceKey sizeKey(QStringLiteral("attachmentDisplaySize"), true);
    Preferences::set(QVariant(7), styleKey);
    // 0.6 is none of the sizes 0.25, 0.5 and 0.75 that have their own meaning, so the insertion is
    // expected to use large.
    Preferences::set(QVariant(0.6), sizeKey);
    InsertionSession session;
    session.view.insertDrawing(QByteArrayLiteral("strokes"));
    session.view.insertDrawing(QByteArrayLiteral("more strokes"));
    // Removed before the first assertion: a failing ASSERT leaves the test at once and would
    // otherwise leave both values set for later tests.
    Preferences::remove(styleKey);
    Preferences::remove(sizeKey);

    ASSERT_EQ(session.editor->files.size(), 2);
    const auto &first = session.editor->files.first();
    EXPECT_TRUE(first.existed);
    EXPECT_EQ(first.drawingData, QByteArrayLiteral("strokes"));
    EXPECT_TRUE(first.path.endsWith(QStringLiteral(".ondrixdrawing")));
    EXPECT_EQ(first.style, Attachment::DisplayStyle::thumbnailWithDetails);
    EXPECT_EQ(first.size, Attachment::DisplaySize::large);
    // Not a fixed name in the shared temporary folder: a folder of its own, for the owner only.
    EXPECT_NE(QFileInfo(first.path).absolutePath(), QDir(QDir::tempPath()).absolutePath());
    // Two insertions were made so that their folders can be compared; each drawing must get a new
    // one.
    EXPECT_NE(QFileInfo(first.path).path(), QFileInfo(session.editor->files.at(1).path).path());
    // None of these bits may be left. A folder of mode 0700 gives an empty result, while 0755
    // would leave read and execute for group and others.
    EXPECT_EQ(first.folderPermissions & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteOther |
                                         QFileDevice::ExeOther | QFileDevice::ExeGroup),
              QFileDevice::Permissions());
    // The recorder saw the file during its call, so the removal comes after the editor has had its
    // chance to read it.
    EXPECT_FALSE(QFile::exists(first.path));
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(first.path).path()));
}

TEST(SectionTextViewInsertions, PreviewsShowAPrivateCopyTitledWithoutItsLastExtension) {
    const QTemporaryDir folder;
    const QString copy = folder.filePath(QStringLiteral("report.final.pdf"));
    {
        // The enclosing block closes the file, so its bytes are written out before the view uses
        // it.
        QFile file(copy);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("%PDF");
    }
    // Mode 0755 to begin with, so the 0600 seen by the panel has to be set by the view between
    // receiving the path and showing it.
    QFile::setPermissions(copy, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                    QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                    QFileDevice::ExeOther);
    InsertionSession session;
    auto panel = std::make_shared<RecordingPreviewPanel>();
    session.view.setPreviewPanel(panel);
    session.editor->previewCopy = copy;

    session.view.showQuickLookPreview(insertionsAttachmentInfo());
    session.view.showQuickLookPreview(insertionsAttachmentInfo());
    ASSERT_EQ(panel->shown.size(), 2);
    EXPECT_EQ(panel->shown.first().title, QStringLiteral("report.final"));
    EXPECT_FALSE(panel->shown.first().reload);
    EXPECT_TRUE(panel->shown.at(1).reload) << "a second request reloads the open panel";
    // Qt reports the owner's rights a second time as the current user's rights, so mode 0600
    // appears as four flags.
    EXPECT_EQ(panel->shown.first().permissions, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
                                                     QFileDevice::WriteUser)
        << "mode 0600: never executable";
    // The flag is raised before the editor is asked for the copy, on both requests, and lowered
    // again afterwards.
    EXPECT_EQ(session.editor->resistingWhenAsked, (QList<bool>{true, true}));
    EXPECT_FALSE(session.editor->shouldResistEndEditing);
    EXPECT_TRUE(session.view.acceptsPreviewPanelControl());
    EXPECT_EQ(session.view.numberOfPreviewItems(), 1);
    // Ending control drops the item, so the count goes from 1 to 0.
    session.view.endPreviewPanelControl();
    EXPECT_EQ(session.view.numberOfPreviewItems(), 0);

    // No copy: no panel, and the editor no longer resists.
    session.editor->previewCopy.reset();
    session.view.showQuickLookPreview(insertionsAttachmentInfo());
    EXPECT_EQ(panel->shown.size(), 2);
    EXPECT_FALSE(session.editor->shouldResistEndEditing);
    EXPECT_FALSE(session.view.acceptsPreviewPanelControl());
}

TEST(SectionTextViewInsertions, PreviewTitlesDropOnlyTheLastExtension) {
    EXPECT_EQ(SectionTextView::previewItemTitle(QStringLiteral("/tmp/x/report.final.pdf")), QStringLiteral("report.final"));
    EXPECT_EQ(SectionTextView::previewItemTitle(QStringLiteral("/tmp/x/notes")), QStringLiteral("notes"));
    // A leading dot does not start an extension. Cutting at the last dot alone would leave this
    // title empty.
    EXPECT_EQ(SectionTextView::previewItemTitle(QStringLiteral("/tmp/x/.hidden")), QStringLiteral(".hidden"));
}
