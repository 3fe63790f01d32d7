#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include "Models/InlineMetadata.h"
#include "Models/InlineMetadataText.h"
#include "OndrixMacEditor/TextEditor/MacSectionStyleSheet.h"
#include "OndrixMacEditor/TextEditor/MirroredTextView.h"
#include "OndrixMacEditor/TextEditor/SectionTextView.h"
#include "OndrixMacEditor/TextEditor/TextDocumentMirror.h"
#include "OndrixMacEditor/TextEditor/TitleTextView.h"
#include "OrvexFoundation/Core/StringAttribute.h"
#include "Platform/TextStyles/Color.h"
#include "Platform/TextStyles/Font.h"
#include "Platform/TextStyles/TextAttachment.h"
#include "Platform/TextStyles/TextAttributeName.h"
#include "Platform/TextStyles/TextParagraphStyle.h"
#include "Platform/Values/AttributedString.h"
#include "Platform/Values/Value.h"
#include "TextTransformation/Widgets/TextViewWidget.h"
#include "TextTransformation/Widgets/TextViewWidgetModel.h"
#include "Sources/OndrixMacEditor/TextEditor/TextEditorTestSupport.h"

// A note of every kind of paragraph in a real window (under the virtual X
// server in CI; offscreen otherwise), grabbed and probed where it matters.
// ONDRIX_TEXTVIEW_SCREENSHOT names a file to keep the grab for a person.

using namespace ondrix;
using platform::Range;
namespace names = platform::TextAttributeName;

namespace {

QByteArray screenshotPng(const QImage &image) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

std::shared_ptr<platform::TextAttachment> screenshotPicture(QSize size, const std::function<void(QPainter &)> &draw) {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    draw(painter);
    painter.end();
    auto attachment = std::make_shared<platform::TextAttachment>();
    attachment->setContents(screenshotPng(image));
    attachment->setFileType(QStringLiteral("public.png"));
    return attachment;
}

platform::Attributes screenshotText(double size, bool bold = false) {
    return {{names::font, QVariant::fromValue(platform::Font(QStringLiteral("Avenir Next"), size,
                                                             bold ? platform::FontTraits(platform::FontTrait::bold)
                                                                  : platform::FontTraits()))},
            {names::foregroundColor, QVariant::fromValue(platform::Color::withWhite(0.1))}};
}

void screenshotAppend(platform::MutableAttributedString &text, const QString &string, const platform::Attributes &attributes) {
    text.append(platform::AttributedString(string, attributes));
}

void screenshotAppendObject(platform::MutableAttributedString &text, const std::shared_ptr<platform::TextAttachment> &attachment,
                            const platform::Attributes &attributes) {
    platform::Attributes withAttachment = attributes;
    withAttachment.insert(names::attachment, platform::identityValue(attachment));
    text.append(platform::AttributedString(QString(QChar(0xFFFC)), withAttachment));
}

/// A token as the editor's style sheet makes it: badge, label and spacer.
Range screenshotAppendToken(platform::MutableAttributedString &text, const QString &label, TokenType type,
                            const platform::Attributes &attributes) {
    static const auto sheet = std::make_shared<MacSectionStyleSheet>();
    const qsizetype start = text.length();
    screenshotAppend(text, label, attributes);
    sheet->addToken(type, text, orvex::StringAttribute(QStringLiteral("tag"), label), Range(start, label.size()));
    return Range(start, label.size() + 2);
}

struct ScreenshotNote {
    platform::MutableAttributedString text;
    Range selected;
    Range picture;
    Range table;
    Range rule;
    Range tag;
};

ScreenshotNote screenshotNote() {
    ScreenshotNote note;
    auto &text = note.text;
    const platform::Attributes body = screenshotText(15);
    screenshotAppend(text, QStringLiteral("Weekend plans\n"), screenshotText(24, true));
    screenshotAppend(text, QStringLiteral("Shopping\n"), screenshotText(19, true));
    platform::TextParagraphStyle listStyle;
    listStyle.headIndent = 22;
    platform::Attributes listItem = body;
    listItem.insert(names::paragraphStyle, QVariant::fromValue(listStyle));
    for (const QString &item : {QStringLiteral("bread and butter"), QStringLiteral("fresh basil")}) {
        const qsizetype start = text.length();
        screenshotAppend(text, QStringLiteral("•\t") + item + QStringLiteral("\n"), listItem);
        addInlineMetadata(text, InlineMetadata::listMarker(InlineMetadata::ListMarker::dot), Range(start, 2));
    }
    const auto box = [](bool checked) {
        return screenshotPicture(QSize(16, 16), [checked](QPainter &painter) {
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(QPen(QColor(40, 140, 60), 2));
            painter.setBrush(checked ? QColor(40, 140, 60) : QColor(Qt::white));
            painter.drawEllipse(QRectF(1, 1, 14, 14));
        });
    };
    screenshotAppendObject(text, box(true), listItem);
    screenshotAppend(text, QStringLiteral("\tcall the plumber\n"), listItem);
    screenshotAppendObject(text, box(false), listItem);
    screenshotAppend(text, QStringLiteral("\twater the plants "), listItem);
    note.tag = screenshotAppendToken(text, QStringLiteral("home-jobs"), TokenType::tag, listItem);
    screenshotAppend(text, QStringLiteral(" with "), listItem);
    screenshotAppendToken(text, QStringLiteral("Anna"), TokenType::person, listItem);
    screenshotAppend(text, QStringLiteral("\n"), listItem);
    screenshotAppend(text, QStringLiteral("The view from the hill:\n"), body);
    note.picture = Range(text.length(), 1);
    screenshotAppendObject(text, screenshotPicture(QSize(160, 90), [](QPainter &painter) {
                               painter.fillRect(QRect(0, 0, 160, 90), QColor(30, 110, 220));
                               painter.fillRect(QRect(0, 60, 160, 30), QColor(40, 160, 70));
                           }),
                           body);
    screenshotAppend(text, QStringLiteral("\n"), body);
    note.rule = Range(text.length(), 1);
    platform::MutableAttributedString rule = widgetAttributedString(
        TextViewWidgetType::horizontalRule, HorizontalRuleWidgetModel(QStringLiteral("R1"), 12, "#000000"));
    rule.addAttributes(body, rule.wholeRange());
    text.append(rule);
    screenshotAppend(text, QStringLiteral("\n"), body);
    note.table = Range(text.length(), 1);
    auto table = std::make_shared<TextViewWidgetTextAttachment>();
    table->setBounds(QRectF(0, 0, 360, 90));
    platform::Attributes tableAttributes = body;
    tableAttributes.insert(WidgetAttributeName::widgetType, QStringLiteral("table"));
    screenshotAppendObject(text, table, tableAttributes);
    screenshotAppend(text, QStringLiteral("\nSelected words at the end"), body);
    note.selected = Range(text.length() - 15, 8);
    return note;
}

bool screenshotNear(const QColor &pixel, const QColor &wanted, int tolerance) {
    return std::abs(pixel.red() - wanted.red()) <= tolerance && std::abs(pixel.green() - wanted.green()) <= tolerance &&
           std::abs(pixel.blue() - wanted.blue()) <= tolerance;
}

/// The share of pixels in a rectangle near a colour.
double screenshotShare(const QImage &image, const QRect &rect, const QColor &wanted, int tolerance = 30) {
    int near = 0;
    int all = 0;
    const QRect clipped = rect.intersected(image.rect());
    for (int y = clipped.top(); y <= clipped.bottom(); ++y) {
        for (int x = clipped.left(); x <= clipped.right(); ++x) {
            ++all;
            if (screenshotNear(image.pixelColor(x, y), wanted, tolerance))
                ++near;
        }
    }
    return all == 0 ? 0 : double(near) / all;
}

/// Whether the screen shows, inside `area` of `widget`, what a fresh drawing
/// of it shows. The screen catches up with the repaints when the server gets
/// to them, so this waits a while; a region never repainted stays different
/// however long one waits.
struct ScreenComparison {
    bool matches = false;
    int differing = 0;
    QImage shown;
};

ScreenComparison waitForTheScreenToShowAFreshDrawing(QWidget &widget, const QRect &area) {
    const bool real = QGuiApplication::platformName() == QLatin1String("xcb");
    ScreenComparison result;
    const auto screenMatchesAFreshDrawing = [&] {
        result.shown = (real ? widget.screen()->grabWindow(widget.winId()).toImage() : widget.grab().toImage())
                           .convertToFormat(QImage::Format_RGB32);
        const QImage fresh = widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
        result.differing = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                result.differing += screenshotNear(result.shown.pixelColor(x, y), fresh.pixelColor(x, y), 40) ? 0 : 1;
        return result.differing < 20;
    };
    result.matches = QTest::qWaitFor(screenMatchesAFreshDrawing, 5000);
    return result;
}

} // namespace

TEST(TextViewScreenshot, ANoteOfEveryKindIsDrawnWithCaretSelectionAttachmentAndTable) {
    if (qgetenv("QT_QPA_PLATFORM") == "xcb") {
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    }
    QWidget window;
    window.setWindowTitle(QStringLiteral("Text view"));
    auto *layout = texteditortest::screenWindowLayout(window, Qt::white);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Text, QColor(20, 20, 20));
    window.setPalette(palette);
    auto *title = new TitleTextView;
    title->setDefaultTextFont(QFont(QStringLiteral("Lato"), 20, QFont::Bold));
    title->setString(QStringLiteral("A note of every kind"));
    title->setFixedHeight(34);
    auto *body = new SectionTextView;
    body->setTextContainerInset(QSizeF(12, 8));
    layout->addWidget(title);
    layout->addWidget(body, 1);
    const QColor selection(255, 170, 40);
    body->setSelectionColor(selection);
    const ScreenshotNote note = screenshotNote();
    body->setAttributedString(note.text);
    window.resize(520, 560);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QApplication::setActiveWindow(&window);
    body->setFocus();
    body->setSelectedTextRange(note.selected);
    ASSERT_TRUE(QTest::qWaitFor([&] { return body->mirror().matchesModel(); }, 10000));

    // With a selection there is no caret: grab once with the selection and
    // once with the caret at the end of the title's text.
    const auto grab = [&] {
        QCoreApplication::processEvents();
        if (QGuiApplication::platformName() == QLatin1String("xcb"))
            return window.screen()->grabWindow(window.winId()).toImage().convertToFormat(QImage::Format_RGB32);
        return window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    };
    const QImage selected = grab();
    const QPoint bodyOrigin = body->viewport()->mapTo(&window, QPoint(0, 0));
    const auto inWindow = [&](const QRectF &containerRect) {
        return containerRect.translated(body->textContainerOrigin()).translated(bodyOrigin).toAlignedRect();
    };

    // The selection is painted behind its words.
    QRectF selectionRect = body->mirror().boundingRect(note.selected.location);
    for (qsizetype index = note.selected.location + 1; index < note.selected.end(); ++index)
        selectionRect = selectionRect.united(body->mirror().boundingRect(index));
    EXPECT_GT(screenshotShare(selected, inWindow(selectionRect), selection), 0.4);
    // The picture attachment shows its picture at its size.
    const QRect picture = inWindow(body->mirror().objectRect(note.picture.location));
    EXPECT_NEAR(picture.width(), 160, 1);
    EXPECT_GT(screenshotShare(selected, picture.adjusted(4, 4, -4, -40), QColor(30, 110, 220)), 0.9);
    // The table character takes its widget's rectangle, framed while no table view stands over it.
    const QRect table = inWindow(body->mirror().objectRect(note.table.location));
    EXPECT_NEAR(table.width(), 360, 1);
    EXPECT_LT(selected.pixelColor(table.center().x(), table.top()).lightness(), 240) << "the frame's top edge";
    EXPECT_GT(selected.pixelColor(table.center()).lightness(), 240) << "an empty inside";
    // The rule is a child widget over its character: a dark line across
    // the middle of its line, white above and below, no placeholder frame.
    const std::shared_ptr<TextViewWidget> rule = body->widgetView(QStringLiteral("R1"));
    ASSERT_TRUE(rule);
    const QWidget *ruleView = body->nativeView(*rule);
    ASSERT_TRUE(ruleView);
    const QRect ruleRect = inWindow(body->mirror().objectRect(note.rule.location));
    EXPECT_EQ(QRect(ruleView->mapTo(&window, QPoint(0, 0)), ruleView->size()), ruleRect);
    EXPECT_GT(ruleRect.width(), 400) << "the rule spans the line";
    const QRect ruleLine(ruleRect.left() + 2, ruleRect.center().y() - 1, ruleRect.width() - 20, 3);
    int darkColumns = 0;
    for (int x = ruleLine.left(); x <= ruleLine.right(); ++x) {
        int darkest = 255;
        for (int y = ruleLine.top(); y <= ruleLine.bottom(); ++y)
            darkest = std::min(darkest, selected.pixelColor(x, y).lightness());
        darkColumns += darkest < 200 ? 1 : 0;
    }
    EXPECT_GT(darkColumns, ruleLine.width() * 9 / 10) << "the line runs across the rule";
    EXPECT_GT(screenshotShare(selected, QRect(ruleRect.left(), ruleRect.top(), ruleRect.width(), 3), Qt::white, 8), 0.95)
        << "no frame over a placed widget";
    EXPECT_GT(screenshotShare(selected, QRect(ruleRect.left(), ruleRect.bottom() - 2, ruleRect.width(), 3), Qt::white, 8),
              0.95);
    // The tag's capsule is filled in the tag colour behind its badge and words.
    QRectF tagRect = body->mirror().boundingRect(note.tag.location);
    for (qsizetype index = note.tag.location + 1; index < note.tag.end(); ++index)
        tagRect = tagRect.united(body->mirror().boundingRect(index));
    EXPECT_GT(screenshotShare(selected, inWindow(tagRect), QColor(255, 128, 43), 40), 0.4);
    EXPECT_LT(screenshotShare(selected, inWindow(tagRect), Qt::white, 3), 0.5);
    body->setSelectedTextRange(Range(note.text.length(), 0));
    const QImage caret = grab();
    const QRect caretRect = body->caretRect().translated(bodyOrigin).toAlignedRect();
    int dark = 0;
    for (int y = caretRect.top() + 2; y < caretRect.bottom() - 2; ++y)
        dark += caret.pixelColor(caretRect.left(), y).lightness() < 100 ? 1 : 0;
    EXPECT_GT(dark, caretRect.height() / 2) << "the caret is drawn at the end of the text";

    const QString keep = qEnvironmentVariable("ONDRIX_TEXTVIEW_SCREENSHOT");
    if (!keep.isEmpty()) {
        EXPECT_TRUE(selected.save(keep));
        EXPECT_TRUE(caret.save(QString(keep).replace(QStringLiteral(".png"), QStringLiteral("-caret.png"))));
    }
}

// Typing repaints only the paragraph it changes: what the window shows after
// a few keystrokes equals a fresh drawing of the whole view.
TEST(TextViewScreenshot, TypedTextOnScreenEqualsAFreshDrawing) {
    QWidget window;
    auto *layout = texteditortest::screenWindowLayout(window, Qt::white);
    auto *view = new TitleTextView;
    view->setDefaultTextFont(QFont(QStringLiteral("Lato"), 14));
    layout->addWidget(view);
    view->setString(QStringLiteral("first line\nsecond line\nthird line"));
    window.resize(300, 200);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QApplication::setActiveWindow(&window);
    view->setFocus();
    view->setSelectedTextRange(Range(17, 0));
    QString typed = QStringLiteral("second");
    for (const QChar character : QStringLiteral("XYZ")) {
        QTest::keyClick(view, character.toLatin1(), Qt::NoModifier);
        typed += character;
        ASSERT_TRUE(QTest::qWaitFor([&] { return view->string().contains(typed); }, 10000)) << typed.toStdString();
    }
    ASSERT_EQ(view->string(), QStringLiteral("first line\nsecondXYZ line\nthird line"));
    const ScreenComparison screen = waitForTheScreenToShowAFreshDrawing(window, view->geometry());
    EXPECT_TRUE(screen.matches) << "the screen shows what a full drawing shows; " << screen.differing << " pixels differ";
}

TEST(TextViewScreenshot, AWordDeletedBackOntoTheLineAboveOnScreenEqualsAFreshDrawing) {
    // A keystroke in a long paragraph repaints from the line before its own:
    // deleting the first word of a line lets the next one move up there.
    QWidget window;
    auto *layout = texteditortest::screenWindowLayout(window, Qt::white);
    auto *view = new MirroredTextView;
    view->setDefaultTextFont(QFont(QStringLiteral("Lato"), 14));
    layout->addWidget(view);
    QStringList words;
    for (int word = 0; word < 40; ++word)
        words.append(word % 3 == 0 ? QStringLiteral("a") : QStringLiteral("longer%1").arg(word));
    view->setString(words.join(QLatin1Char(' ')));
    window.resize(300, 400);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QApplication::setActiveWindow(&window);
    view->setFocus();
    const QTextLayout *lines = view->mirror().document().firstBlock().layout();
    ASSERT_GT(lines->lineCount(), 4);
    const QTextLine third = lines->lineAt(2);
    const qsizetype lineStart = third.textStart();
    const qsizetype wordEnd = view->string().indexOf(QLatin1Char(' '), lineStart);
    ASSERT_GT(wordEnd, lineStart);
    view->setSelectedTextRange(Range(wordEnd, 0));
    const QString before = view->string();
    for (qsizetype deleted = 0; deleted < wordEnd - lineStart; ++deleted)
        QTest::keyClick(view, Qt::Key_Backspace);
    const QString expected = before.left(lineStart) + before.mid(wordEnd);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->string() == expected; }, 10000));
    const ScreenComparison screen = waitForTheScreenToShowAFreshDrawing(window, view->geometry());
    EXPECT_TRUE(screen.matches) << "the screen shows what a full drawing shows; " << screen.differing << " pixels differ";
}

TEST(TextViewScreenshot, TypingThatWrapsAndScrollsALongNoteOnScreenEqualsAFreshDrawing) {
    // Typing at the bottom of the view into a paragraph of a long note: each
    // new line moves the text below it and scrolls the view; what was drawn
    // only in part (the typed line, the text from it down) must add up to
    // what a full drawing shows. A view over its parent's background draws
    // all of it at each scroll; one that paints its background moves the
    // pixels drawn and draws only what they uncover, either way.
    QStringList paragraphs;
    for (int index = 0; index < 400; ++index)
        paragraphs.append(QStringLiteral("Paragraph %1 with a few words of ordinary text in it").arg(index));
    for (const QColor &background : {QColor(), QColor(39, 40, 42)}) {
        SCOPED_TRACE(background.isValid() ? "painting its background" : "over its parent's background");
        texteditortest::QtSession session(texteditortest::bodyNote(paragraphs), QSize(420, 300));
        SectionTextView &view = *session.view;
        view.setBackgroundColor(background);
        ASSERT_EQ(view.viewport()->testAttribute(Qt::WA_OpaquePaintEvent), background.isValid());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        const QString edited = QStringLiteral("Paragraph 200 with a few words of ordinary text in it");
        const qsizetype end = view.string().indexOf(edited) + edited.size();
        view.setSelectedTextRange(Range(end, 0));
        view.scrollCaretToVisible();
        session.settle();
        const qreal heightBefore = view.mirror().usedHeight();
        const int scrollBefore = view.verticalScrollBar()->value();
        const qsizetype lengthBefore = view.string().size();
        for (int index = 0; index < 60; ++index)
            QTest::keyClick(&view, index % 6 == 5 ? '-' : char('a' + index % 26), Qt::NoModifier);
        session.settle();
        ASSERT_EQ(view.string().size(), lengthBefore + 60);
        ASSERT_TRUE(view.string().indexOf(edited + QStringLiteral("abcde-")) >= 0) << "typed where the caret was";
        ASSERT_GT(view.mirror().usedHeight(), heightBefore) << "the paragraph took more lines";
        ASSERT_GT(view.verticalScrollBar()->value(), scrollBefore) << "the view followed the caret";
        const ScreenComparison screen = waitForTheScreenToShowAFreshDrawing(view, view.viewport()->geometry());
        EXPECT_TRUE(screen.matches) << "the screen shows what a full drawing shows; " << screen.differing << " pixels differ";
        const QString keep = qEnvironmentVariable("ONDRIX_TEXTVIEW_SCREENSHOT");
        if (!keep.isEmpty() && background.isValid())
            screen.shown.save(keep + QStringLiteral(".typing-opaque.png"));
        else if (!keep.isEmpty())
            screen.shown.save(keep + QStringLiteral(".typing.png"));
        // Back up by less than a view's height, caret still drawn: the
        // pixels kept move down, the band above is drawn.
        view.verticalScrollBar()->setValue(view.verticalScrollBar()->value() - 137);
        session.settle();
        const ScreenComparison scrolled = waitForTheScreenToShowAFreshDrawing(view, view.viewport()->geometry());
        EXPECT_TRUE(scrolled.matches) << "after scrolling up; " << scrolled.differing << " pixels differ";
    }
}

TEST(TextViewScreenshot, AViewThatPaintsTheColourBehindItLooksAsItDoesOverThatColour) {
    // Light and dark: pixel for pixel what the transparent view shows over
    // the window's background, text, caret and selection included.
    for (const QColor &background : {QColor(Qt::white), QColor(39, 40, 42)}) {
        SCOPED_TRACE(background.name().toStdString());
        QWidget window;
        auto *layout = texteditortest::screenWindowLayout(window, background);
        QPalette palette = window.palette();
        palette.setColor(QPalette::Text, background.lightness() > 128 ? QColor(20, 20, 20) : QColor(230, 230, 230));
        window.setPalette(palette);
        auto *view = new MirroredTextView;
        view->setDefaultTextFont(QFont(QStringLiteral("Lato"), 14));
        view->setTextContainerInset(QSizeF(12, 8));
        view->setSelectionColor(QColor(255, 170, 40));
        layout->addWidget(view);
        view->setString(QStringLiteral("first line\nsecond line with more words than fit on one line of this view\nthird"));
        window.resize(300, 200);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QApplication::setActiveWindow(&window);
        view->setFocus();
        view->setSelectedTextRange(Range(3, 9));
        QCoreApplication::processEvents();
        const auto shown = [&] { return window.grab().toImage().convertToFormat(QImage::Format_RGB32); };
        const QImage over = shown();
        view->setBackgroundColor(background);
        EXPECT_TRUE(view->viewport()->testAttribute(Qt::WA_OpaquePaintEvent));
        EXPECT_TRUE(shown() == over) << "the same pixels";
        // A colour that lets what lies behind show through cannot stand in for it.
        view->setBackgroundColor(QColor(255, 0, 0, 128));
        EXPECT_FALSE(view->viewport()->testAttribute(Qt::WA_OpaquePaintEvent));
        EXPECT_TRUE(shown() == over) << "the same pixels";
    }
}
