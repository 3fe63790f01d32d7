#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include "LibraryManager/Preferences/TextStylePreferences.h"
#include "Models/CalendarManagerReminder.h"
#include "Models/InlineMetadata.h"
#include "Models/ParagraphStyle.h"
#include "OndrixMacEditor/TextEditor/MacSectionStyleSheet.h"
#include "OndrixMacEditor/TextEditor/SectionTextView.h"
#include "OndrixMacEditor/TextEditor/TextDocumentMirror.h"
#include "OndrixMacEditor/Themes/MacOndrixDarkTheme.h"
#include "OndrixMacEditor/Themes/MacOndrixLightTheme.h"
#include "OndrixMacEditor/ThemedDrawing.h"
#include "OrvexFoundation/Caching/Cache.h"
#include "OrvexFoundation/Core/StringAttribute.h"
#include "Platform/Images/Image.h"
#include "Platform/Images/QtImage.h"
#include "Platform/TextStyles/TextAttributeName.h"
#include "Platform/Values/AttributedString.h"
#include "Sources/OndrixMacEditor/Themes/ThemeTestSupport.h"
#include "TextTransformation/StyleSheets/AttachmentDisplayInfo.h"
#include "Sources/OndrixMacEditor/TextEditor/TextEditorTestSupport.h"

// Check boxes, the star, a reminder icon, tokens, a file attachment card and
// a picture as the editor's style sheet makes them, drawn by the text view
// in the light and the dark theme. ONDRIX_TEXTVIEW_SCREENSHOT names a file:
// the grabs are kept beside it ("-inline-light.png", "-inline-dark.png").

using namespace ondrix;
using platform::Range;

namespace {

struct InlineDrawingNote {
    platform::MutableAttributedString text;
    Range checkbox;
    Range tag;
    Range card;
    Range picture;
};

class InlineDrawingFiles {
public:
    InlineDrawingFiles() {
        QFile picture(m_folder.filePath(QStringLiteral("Hill.png")));
        EXPECT_TRUE(picture.open(QIODevice::WriteOnly));
        QImage image(240, 120, QImage::Format_RGB32);
        image.fill(QColor(30, 110, 220));
        QPainter(&image).fillRect(QRect(0, 80, 240, 40), QColor(40, 160, 70));
        picture.write(platform::Image(image).pngData().value_or(QByteArray()));
        QFile text(m_folder.filePath(QStringLiteral("Packing list.txt")));
        EXPECT_TRUE(text.open(QIODevice::WriteOnly));
        text.write("tent, stove, maps");
    }
    [[nodiscard]] AttachmentDisplayInfo info(const QString &name, Attachment::DisplayStyle style) const {
        return AttachmentDisplayInfo(name, QUrl::fromLocalFile(m_folder.filePath(name)), style,
                                     Attachment::DisplaySize::small, false, false);
    }

private:
    QTemporaryDir m_folder;
};

void inlineDrawingAppend(MacSectionStyleSheet &sheet, platform::MutableAttributedString &to, const QString &string) {
    platform::MutableAttributedString piece(string);
    sheet.applyVisualAttributes(piece, ParagraphStyle::body(0));
    to.append(piece);
}

InlineDrawingNote inlineDrawingNote(MacSectionStyleSheet &sheet, const InlineDrawingFiles &files) {
    InlineDrawingNote note;
    auto &text = note.text;
    for (const bool checked : {false, true}) {
        platform::MutableAttributedString item(checked ? QStringLiteral("pack the tent\n") : QStringLiteral("buy a map\n"));
        sheet.applyVisualAttributes(item, ParagraphStyle::checklist(0, checked));
        sheet.insertCheckbox(item, checked);
        sheet.updateIndentation(item, ParagraphStyle::checklist(0, checked));
        if (!checked)
            note.checkbox = Range(text.length(), 1);
        text.append(item);
    }
    inlineDrawingAppend(sheet, text, QStringLiteral("A starred line "));
    text.append(sheet.symbol(InlineMetadata::StandardTag::star));
    inlineDrawingAppend(sheet, text, QStringLiteral(" and a reminder "));
    CalendarManagerReminder reminder;
    reminder.setTitle(QStringLiteral("Book the campsite"));
    reminder.setCalendarIdentifier(QStringLiteral("list"));
    text.append(sheet.reminderIcon(reminder));
    // Every state of a reminder side by side, for a person to compare.
    inlineDrawingAppend(sheet, text, QStringLiteral("\nReminders: "));
    for (int state = 0; state < 5; ++state) {
        CalendarManagerReminder each;
        each.setTitle(QStringLiteral("State %1").arg(state));
        if (state != 0)
            each.setCalendarIdentifier(QStringLiteral("list"));
        if (state == 2)
            each.setDueDate(platform::Date::withTimeIntervalSinceNow(-86400 * 2));
        if (state == 3)
            each.setIsCompleted(true);
        if (state == 4)
            each.setPriority(CalendarManagerReminderPriority::hidden);
        text.append(sheet.reminderIcon(each));
        inlineDrawingAppend(sheet, text, QStringLiteral(" "));
    }
    inlineDrawingAppend(sheet, text, QStringLiteral("\nTokens: "));
    const auto token = [&](TokenType type, const QString &label) {
        const qsizetype start = text.length();
        inlineDrawingAppend(sheet, text, label);
        sheet.addToken(type, text, orvex::StringAttribute(QStringLiteral("tag"), label), Range(start, label.size()));
        return Range(start, label.size() + 2);
    };
    note.tag = token(TokenType::tag, QStringLiteral("camping"));
    inlineDrawingAppend(sheet, text, QStringLiteral(" with "));
    token(TokenType::person, QStringLiteral("Anna"));
    inlineDrawingAppend(sheet, text, QStringLiteral(" "));
    token(TokenType::attachment, QStringLiteral("route.gpx"));
    inlineDrawingAppend(sheet, text, QStringLiteral("\n"));
    note.card = Range(text.length(), 1);
    text.append(sheet.attributedString(files.info(QStringLiteral("Packing list.txt"),
                                                  Attachment::DisplayStyle::thumbnailWithDetails)));
    inlineDrawingAppend(sheet, text, QStringLiteral("\n"));
    note.picture = Range(text.length(), 1);
    text.append(sheet.attributedString(files.info(QStringLiteral("Hill.png"), Attachment::DisplayStyle::fullWidth)));
    inlineDrawingAppend(sheet, text, QStringLiteral("\nThe end."));
    return note;
}

bool inlineDrawingNear(const QColor &pixel, const QColor &wanted, int tolerance) {
    return std::abs(pixel.red() - wanted.red()) <= tolerance && std::abs(pixel.green() - wanted.green()) <= tolerance &&
           std::abs(pixel.blue() - wanted.blue()) <= tolerance;
}

double inlineDrawingShare(const QImage &image, const QRect &rect, const QColor &wanted, int tolerance) {
    int near = 0;
    int all = 0;
    const QRect clipped = rect.intersected(image.rect());
    for (int y = clipped.top(); y <= clipped.bottom(); ++y)
        for (int x = clipped.left(); x <= clipped.right(); ++x) {
            ++all;
            near += inlineDrawingNear(image.pixelColor(x, y), wanted, tolerance) ? 1 : 0;
        }
    return all == 0 ? 0 : double(near) / all;
}

class SectionTextViewInlineDrawing : public ::testing::TestWithParam<bool> {};

} // namespace

TEST_P(SectionTextViewInlineDrawing, PicturesTokensAndCardsAreDrawnInTheThemesColours) {
    themetests::ScratchPreferences preferences;
    const bool dark = GetParam();
    const std::shared_ptr<MacTheme> theme = dark ? std::shared_ptr<MacTheme>(std::make_shared<MacOndrixDarkTheme>())
                                                 : std::make_shared<MacOndrixLightTheme>();
    const auto sheet = std::make_shared<MacSectionStyleSheet>();
    sheet->setTheme(theme);
    sheet->setImageCache(std::make_shared<ScreenSectionStyleSheet::ImageCache>());
    sheet->setAttachmentImageCache(std::make_shared<ScreenSectionStyleSheet::ImageCache>());
    const InlineDrawingFiles files;
    const InlineDrawingNote note = inlineDrawingNote(*sheet, files);

    const QColor background = toQColor(theme->backgroundColor());
    QWidget window;
    auto *layout = texteditortest::screenWindowLayout(window, background);
    auto *body = new SectionTextView;
    body->setTextContainerInset(QSizeF(12, 8));
    layout->addWidget(body);
    body->setAttributedString(note.text);
    window.resize(460, 520);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    body->setSelectedTextRange(Range(note.text.length(), 0));
    ASSERT_TRUE(QTest::qWaitFor([&] { return body->mirror().matchesModel(); }, 10000));
    QCoreApplication::processEvents();
    const QImage shown = (QGuiApplication::platformName() == QLatin1String("xcb")
                              ? window.screen()->grabWindow(window.winId()).toImage()
                              : window.grab().toImage())
                             .convertToFormat(QImage::Format_RGB32);
    const QPoint bodyOrigin = body->viewport()->mapTo(&window, QPoint(0, 0));
    const auto inWindow = [&](const QRectF &containerRect) {
        return containerRect.translated(body->textContainerOrigin()).translated(bodyOrigin).toAlignedRect();
    };
    const QString keep = qEnvironmentVariable("ONDRIX_TEXTVIEW_SCREENSHOT");
    if (!keep.isEmpty()) {
        EXPECT_TRUE(shown.save(QString(keep).replace(QStringLiteral(".png"), dark ? QStringLiteral("-inline-dark.png")
                                                                                 : QStringLiteral("-inline-light.png"))));
    }

    // The unchecked box is drawn in the theme's text colour, 16 points square.
    const QRect box = inWindow(body->mirror().objectRect(note.checkbox.location));
    EXPECT_NEAR(box.width(), 16, 1);
    EXPECT_NEAR(box.height(), 16, 1);
    EXPECT_GT(inlineDrawingShare(shown, box, toQColor(theme->textColor()), 60), 0.05);
    // The tag's capsule is filled in the tag colour.
    QRectF tag = body->mirror().boundingRect(note.tag.location);
    for (qsizetype index = note.tag.location + 1; index < note.tag.end(); ++index)
        tag = tag.united(body->mirror().boundingRect(index));
    EXPECT_GT(inlineDrawingShare(shown, inWindow(tag), QColor(255, 128, 43), 30), 0.4);
    // The card: a bordered box on the line with its icon and title, not empty.
    const QRect card = inWindow(body->mirror().objectRect(note.card.location));
    EXPECT_GT(card.width(), 100);
    EXPECT_GT(card.height(), 30);
    EXPECT_LT(inlineDrawingShare(shown, card, background, 4), 0.97) << "something is drawn";
    EXPECT_GT(inlineDrawingShare(shown, card.adjusted(4, 4, -4, -4), toQColor(theme->attachmentTitleColor()), 20), 0.01)
        << "its title in the theme's attachment title colour";
    // The picture shows its pixels: sky above, grass below.
    const QRect picture = inWindow(body->mirror().objectRect(note.picture.location));
    EXPECT_GT(picture.width(), 60);
    EXPECT_GT(inlineDrawingShare(shown, picture.adjusted(4, 4, -4, -picture.height() / 2), QColor(30, 110, 220), 12), 0.9);
    EXPECT_GT(inlineDrawingShare(shown, picture.adjusted(4, picture.height() * 3 / 4, -4, -2), QColor(40, 160, 70), 12), 0.9);

    // Selected, the picture is dimmed to 70 %; the selection moved off, it is opaque again.
    const QRect sky = picture.adjusted(4, 4, -4, -picture.height() / 2);
    const auto skyShare = [&] {
        return inlineDrawingShare(window.grab().toImage().convertToFormat(QImage::Format_RGB32), sky,
                                  QColor(30, 110, 220), 12);
    };
    body->setSelectedTextRange(note.picture);
    EXPECT_TRUE(QTest::qWaitFor([&] { return skyShare() < 0.1; }, 5000)) << skyShare();
    body->setSelectedTextRange(Range(note.text.length(), 0));
    EXPECT_TRUE(QTest::qWaitFor([&] { return skyShare() > 0.9; }, 5000)) << skyShare();
}

INSTANTIATE_TEST_SUITE_P(LightAndDark, SectionTextViewInlineDrawing, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &info) { return info.param ? "dark" : "light"; });
