/*
 * Checks file attachments from the style sheet to the drawn cell. A style sheet turns display info
 * about a real file into a one-character text, whose attachment is taken out and examined for its
 * look, cache and scale. Its cell is then asked for a frame, an opacity or a drawing. The frame
 * has to be requested with the laid-out text first, since that call also records the cell's
 * character index, which the opacity depends on.
 */
#include "OndrixMacEditor/TextEditor/MacFileAttachment.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include "OndrixMacEditor/TextEditor/FileAttachmentCell.h"
#include "OndrixMacEditor/TextEditor/MacSectionStyleSheet.h"
#include "OndrixMacEditor/TextEditor/PrintSectionStyleSheet.h"
#include "OndrixMacEditor/Themes/MacOndrixDarkTheme.h"
#include "OndrixMacEditor/ThemedDrawing.h"
#include "OrvexFoundation/Caching/Cache.h"
#include "Platform/Images/QtImage.h"
#include "Platform/TextStyles/TextAttributeName.h"
#include "Platform/TextStyles/TextParagraphStyle.h"
#include "Platform/Values/AttributedString.h"
#include "StyleKit/StyleKitImage.h"
#include "TextTransformation/StyleSheets/AttachmentDisplayInfo.h"

using namespace ondrix;
using platform::Range;
namespace names = platform::TextAttributeName;
using Style = Attachment::DisplayStyle;

namespace {

/// A folder holding a picture and a text file.
class FileAttachmentFiles {
public:
    // The QFile objects close when the constructor ends, which flushes their data, so the files
    // are complete before a test uses them. The picture is one flat colour, which lets the drawing
    // test check a single pixel.
    FileAttachmentFiles() {
        QFile picture(m_folder.filePath(QStringLiteral("Hill.png")));
        EXPECT_TRUE(picture.open(QIODevice::WriteOnly));
        picture.write(platform::Image::filled(300, 150, 0x1E6EDC).pngData().value_or(QByteArray()));
        QFile text(m_folder.filePath(QStringLiteral("Notes.txt")));
        EXPECT_TRUE(text.open(QIODevice::WriteOnly));
        text.write("notes");
    }
    // The name serves both as title and as file name in the folder, so it should be one of the two
    // files written above.
    [[nodiscard]] AttachmentDisplayInfo info(const QString &name, Style style) const {
        return AttachmentDisplayInfo(name, QUrl::fromLocalFile(m_folder.filePath(name)), style,
                                     Attachment::DisplaySize::large, false, false);
    }

private:
    // Deletes the folder with its contents when destroyed, so this object must outlive the
    // attachments that read from it.
    QTemporaryDir m_folder;
};

// Looks at the first character only and gives null when the attachment there is of another type,
// which is why callers assert the result.
std::shared_ptr<MacFileAttachment> fileAttachmentIn(const platform::AttributedString &text) {
    return std::dynamic_pointer_cast<MacFileAttachment>(platform::textAttachment(text.attribute(names::attachment, 0)));
}

} // namespace

TEST(MacFileAttachmentTests, TheStyleSheetMakesACardWithTheThemesLook) {
    const FileAttachmentFiles files;
    const auto sheet = std::make_shared<MacSectionStyleSheet>();
    sheet->setTheme(std::make_shared<MacOndrixDarkTheme>());
    auto cache = std::make_shared<ScreenSectionStyleSheet::ImageCache>();
    sheet->setAttachmentImageCache(cache);
    const platform::AttributedString text = sheet->attributedString(files.info(QStringLiteral("Notes.txt"), Style::thumbnailWithDetails));
    ASSERT_EQ(text.length(), 1);
    EXPECT_EQ(text.attribute(names::toolTip, 0).toString(), QStringLiteral("Notes.txt"));
    const auto attachment = fileAttachmentIn(text);
    ASSERT_TRUE(attachment);
    EXPECT_TRUE(std::dynamic_pointer_cast<FileAttachmentCell>(attachmentCell(*attachment)));
    // The attachment must use the sheet's own cache, not one of its own.
    EXPECT_EQ(attachment->imageCache(), cache);
    const AttachmentAppearance &look = attachment->appearance();
    EXPECT_EQ(look.titleColor, sheet->attachmentTitleColor());
    EXPECT_EQ(look.borderColor, sheet->attachmentBorderColor());
    EXPECT_EQ(look.titleFont.pointSize(), 13);
    EXPECT_FALSE(look.drawsWhiteBackgroundForPrinting);

    const auto print = std::make_shared<PrintSectionStyleSheet>();
    // Set to the largest size on purpose: the title font below must stay at 13 points.
    print->setTextSize(TextSize::largest);
    const auto printed = fileAttachmentIn(print->attributedString(files.info(QStringLiteral("Notes.txt"), Style::thumbnail)));
    ASSERT_TRUE(printed);
    EXPECT_EQ(printed->backingScale(), 4);
    EXPECT_TRUE(printed->appearance().drawsWhiteBackgroundForPrinting);
    EXPECT_EQ(printed->appearance().containerBackgroundColor, platform::Color::withWhite(1));
    EXPECT_EQ(printed->appearance().behindImageColor, platform::Color::withWhite(0.96));
    EXPECT_EQ(printed->appearance().borderColor, platform::Color::withWhite(0.86));
    EXPECT_EQ(printed->appearance().titleFont, platform::Font(QStringLiteral("Avenir Next"), 13))
        << "13 points at every text size";
}

TEST(MacFileAttachmentTests, TheCardTakesTheLineLessTheHeadIndent) {
    const FileAttachmentFiles files;
    const auto sheet = std::make_shared<MacSectionStyleSheet>();
    platform::MutableAttributedString text(sheet->attributedString(files.info(QStringLiteral("Hill.png"), Style::fullWidth)));
    platform::TextParagraphStyle indented;
    indented.headIndent = 40;
    text.addAttribute(names::paragraphStyle, QVariant::fromValue(indented), text.wholeRange());
    const auto attachment = fileAttachmentIn(text);
    ASSERT_TRUE(attachment);
    FileAttachmentCell &cell = *attachment->fileAttachmentCell();
    // No index is known until the cell has been laid out. A call without text leaves an empty
    // frame, and the call with text sets the index to 0.
    EXPECT_FALSE(cell.characterIndex());
    EXPECT_EQ(cell.cellFrame(*attachment, 200, nullptr, 0), QRectF()) << "no laid-out text";
    EXPECT_EQ(cell.cellFrame(*attachment, 200, &text, 0), attachment->bounds(160));
    EXPECT_EQ(cell.characterIndex(), 0);
    // A cell may be handed an attachment of the base type. It then answers with an empty frame and
    // a null image.
    platform::TextAttachment plain;
    EXPECT_EQ(cell.cellFrame(plain, 200, &text, 0), QRectF()) << "no file attachment";
    EXPECT_TRUE(cell.image(QRectF(0, 0, 10, 10), plain).isNull());
}

TEST(MacFileAttachmentTests, ASelectedCardIsDimmed) {
    FileAttachmentCell cell;
    TextAttachmentCellContext context;
    context.inTextView = true;
    // Covers characters 3 to 6; the end, 7, is not part of it.
    context.selectedRange = Range(3, 4);
    EXPECT_EQ(cell.opacity(context), 1.0) << "never laid out";
    const struct {
        qsizetype index;
        bool inTextView;
        double opacity;
    } cases[] = {{3, true, 0.7}, {6, true, 0.7}, {7, true, 1.0}, {2, true, 1.0}, {4, false, 1.0}};
    for (const auto &c : cases) {
        cell.setCharacterIndex(c.index);
        context.inTextView = c.inTextView;
        EXPECT_EQ(cell.opacity(context), c.opacity) << c.index;
    }
    context.inTextView = true;
    context.selectedRange = Range(5, 0);
    cell.setCharacterIndex(5);
    EXPECT_EQ(cell.opacity(context), 1.0) << "a caret selects nothing";
}

TEST(MacFileAttachmentTests, DrawingTakesTheWindowsScaleUnlessLarger) {
    const FileAttachmentFiles files;
    const auto sheet = std::make_shared<MacSectionStyleSheet>();
    // The window's scale is 2, so an attachment at 1 is raised to 2 and one at 4 keeps its own.
    for (const double start : {1.0, 4.0}) {
        platform::MutableAttributedString text(
            sheet->attributedString(files.info(QStringLiteral("Hill.png"), Style::fullWidth)));
        const auto attachment = fileAttachmentIn(text);
        ASSERT_TRUE(attachment);
        attachment->setBackingScale(start);
        const QRectF frame = attachment->fileAttachmentCell()->cellFrame(*attachment, 300, &text, 0);
        // Guards the canvas below, which takes its size from this frame.
        ASSERT_GT(frame.width(), 100);
        QImage canvas(frame.size().toSize(), QImage::Format_ARGB32_Premultiplied);
        canvas.fill(Qt::white);
        QPainter painter(&canvas);
        TextAttachmentCellContext context;
        context.windowBackingScale = 2;
        attachment->fileAttachmentCell()->draw(painter, QRectF(QPointF(0, 0), frame.size()), *attachment, context);
        // Finishes the painting before the canvas is read.
        painter.end();
        EXPECT_EQ(attachment->backingScale(), start == 1.0 ? 2.0 : 4.0);
        const QColor middle = canvas.pixelColor(canvas.width() / 2, canvas.height() / 2);
        // Sums the distances of blue and red from the picture's colour. The white background would
        // give 35 + 225 = 260, far above the limit of 20, while small rounding differences pass.
        EXPECT_LT(std::abs(middle.blue() - 0xDC) + std::abs(middle.red() - 0x1E), 20) << "the picture is drawn";
    }
}

TEST(MacFileAttachmentTests, UnknownIconsAreTheAttachedFile) {
    const FileAttachmentFiles files;
    const auto info = std::make_shared<const AttachmentDisplayInfo>(files.info(QStringLiteral("Notes.txt"), Style::thumbnail));
    MacFileAttachment attachment(info, AttachmentAppearance(platform::Font(), {}, {}, {}, {}, false));
    attachment.setBackingScale(2);
    const std::optional<platform::Image> unknown = attachment.iconProvider(QStringLiteral("noSuchIcon"));
    const std::optional<platform::Image> file = attachment.iconProvider(QStringLiteral("attachmentFile"));
    ASSERT_TRUE(unknown && file);
    EXPECT_EQ(unknown->width(), 64);
    EXPECT_EQ(unknown->height(), 64);
    // The fallback is recognised by equal pixels. The document icon below must differ, which shows
    // that the provider does not return the file icon for every name.
    EXPECT_EQ(unknown->qImage(), file->qImage());
    const std::optional<platform::Image> pdf = attachment.iconProvider(QStringLiteral("attachmentIconDocument"));
    ASSERT_TRUE(pdf);
    EXPECT_NE(pdf->qImage(), file->qImage());
}
