#include "OndrixMacEditor/TextEditor/SectionTextViewController.h"
#include "OndrixMacEditor/TextEditor/TitleTextViewController.h"

#include <gtest/gtest.h>
#include "OndrixMacEditor/TextEditor/MacSectionStyleSheet.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Support/Foundation/HeadlessSectionTextView.h"
#include "Editing/SectionTextViewEditor.h"

using namespace ondrix;

namespace {

struct TitleView : TitleTextViewProtocol {
    QString text;
    bool usingReturn = false;
    [[nodiscard]] QString string() const override { return text; }
    void setString(const QString &string) override { text = string; }
    [[nodiscard]] bool didEndEditingUsingReturn() const override { return usingReturn; }
};

struct TitleDelegate : TitleTextViewControllerDelegate {
    QList<bool> changes;
    QList<bool> endings;
    void titleTextDidChange(bool relayout) override { changes.append(relayout); }
    void titleDidEndEditing(bool usingReturn) override { endings.append(usingReturn); }
};

struct BodyDelegate : SectionTextViewControllerDelegate {
    int changes = 0;
    void sectionTextViewControllerDidChangeText(SectionTextViewController &) override { ++changes; }
};

} // namespace

TEST(TitleTextViewControllerTests, ReportsEveryChangeAndTheEndOfEditing) {
    auto view = std::make_shared<TitleView>();
    TitleTextViewController controller(view);
    controller.textDidChange();   // without a delegate nothing happens
    auto delegate = std::make_shared<TitleDelegate>();
    controller.setDelegate(delegate);
    controller.setTitle(QStringLiteral("Trip"));
    EXPECT_EQ(controller.title(), QStringLiteral("Trip"));
    controller.setTitle(std::nullopt);
    EXPECT_EQ(view->text, QString());
    controller.textDidChange();
    controller.textDidChange();
    EXPECT_EQ(delegate->changes, QList<bool>({false, false}));
    view->usingReturn = true;
    controller.textDidEndEditing();
    view->usingReturn = false;
    controller.textDidEndEditing();
    EXPECT_EQ(delegate->endings, QList<bool>({true, false}));
    EXPECT_EQ(TitleTextViewController::minimumFrameHeight, 20);
}

TEST(SectionTextViewControllerTests, WiresViewEditorStyleSheetAndDelegate) {
    auto view = std::make_shared<HeadlessSectionTextView>();
    const auto controller = SectionTextViewController::create(view);
    EXPECT_NE(std::dynamic_pointer_cast<MacSectionStyleSheet>(controller->sectionStyleSheet()), nullptr);
    EXPECT_EQ(view->sectionTextViewEditor(), controller->sectionTextViewEditor());
    EXPECT_EQ(controller->sectionTextViewEditor()->delegate(), controller);
    const auto sheet = std::dynamic_pointer_cast<MacSectionStyleSheet>(controller->sectionStyleSheet());
    EXPECT_EQ(sheet->readableBlobRepository().lock(), controller);
    EXPECT_FALSE(controller->fileURL(QStringLiteral("blob")).has_value()) << "no note, no blob";
    EXPECT_EQ(controller->sectionTextViewEditorStoreForBlobImport(), nullptr);

    auto delegate = std::make_shared<BodyDelegate>();
    controller->setDelegate(delegate);
    controller->textDidChange(false);
    EXPECT_EQ(delegate->changes, 1);
    const platform::Range proposed(0, 0);
    EXPECT_EQ(controller->willChangeSelection(platform::Range(0, 0), proposed), proposed)
        << "without a note the proposed selection stands";
}

TEST(SectionTextViewControllerTests, DraggedAttachmentPicturesAreAtLeastSixtyPointsOnTheShorterSide) {
    using Style = Attachment::DisplayStyle;
    const struct {
        QSizeF cell;
        Style style;
        QSizeF expected;
    } cases[] = {
        {{300, 150}, Style::fullWidth, {120, 60}},    // 60 × 30 lifted by 2
        {{600, 300}, Style::fullWidth, {120, 60}},
        {{1000, 500}, Style::fullWidth, {200, 100}},  // already large: not shrunk
        {{100, 100}, Style::thumbnail, {60, 60}},
        {{150, 100}, Style::thumbnailWithDetails, {90, 60}},
        {{30, 20}, Style::inline_, {90, 60}},
        {{61, 61}, Style::inline_, {61, 61}},
        {{0, 40}, Style::inline_, {60, 60}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SectionTextViewController::dragImageSize(c.cell, c.style), c.expected)
            << c.cell.width() << "x" << c.cell.height();
}

TEST(SectionTextViewControllerTests, ADoubleClickCancelsThePendingSingleClick) {
    auto view = std::make_shared<HeadlessSectionTextView>();
    const auto controller = SectionTextViewController::create(view);
    controller->clickedOnAttachment(0, false);
    controller->doubleClickedOnAttachment(0);
    const auto main = platform::DispatchQueue::main();
    main->runUntil([] { return false; }, std::chrono::milliseconds(300));
    // Nothing to show in an empty text: neither click selects anything.
    EXPECT_EQ(view->selectedRange(), platform::Range(0, 0));
}
