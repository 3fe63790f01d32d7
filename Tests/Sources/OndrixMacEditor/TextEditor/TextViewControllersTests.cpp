#include "OndrixMacEditor/TextEditor/SectionTextViewController.h"
#include "OndrixMacEditor/TextEditor/TitleTextViewController.h"

#include <gtest/gtest.h>
#include "OndrixMacEditor/TextEditor/MacSectionStyleSheet.h"
#include "TextTransformation/Editing/HeadlessSectionTextView.h"
#include "TextTransformation/Editing/SectionTextViewEditor.h"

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
