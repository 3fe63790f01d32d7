/*
 * These tests drive a FlatButton with synthetic mouse, enter and leave events and check its state,
 * its shown colours, the number of colour animations and the layout of image and title. A press
 * turns the button on, a release completes the click, and leaving in between cancels it; the shown
 * colours follow from that state together with hovering. Each test builds its own button, but the
 * application's mouse button state is shared, so every press needs a matching release before the
 * test ends.
 */
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include "OndrixMacEditor/FlatButton.h"
#include "StyleKit/StyleKit.h"

using namespace ondrix;
using State = SpringButton::ControlState;

namespace {

// Hovering is simulated by sending the event straight to the widget, so no test depends on where
// the real pointer is.
void enter(QWidget *widget) {
    QEnterEvent event(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QCoreApplication::sendEvent(widget, &event);
}
void leave(QWidget *widget) {
    QEvent event(QEvent::Leave);
    QCoreApplication::sendEvent(widget, &event);
}

const Color red(1, 0, 0), green(0, 1, 0), blue(0, 0, 1), grey(0.5, 0.5, 0.5);

/// Shown colours pass through the drawing's 16-bit channels.
std::optional<QRgb> rgba(const std::optional<Color> &color) {
    // No colour stays nullopt instead of becoming a transparent value, so the comparisons can tell
    // "none" from "invisible".
    if (!color)
        return std::nullopt;
    // Expected and shown colours both go through this conversion to 8 bits per channel, so
    // rounding in the drawing cannot make equal colours differ.
    return QColor::fromRgbF(float(color->red()), float(color->green()), float(color->blue()), float(color->alpha())).rgba();
}

} // namespace

TEST(FlatButton, MomentaryPressTurnsOnAndReleaseSendsTheActionOnce) {
    FlatButton button;
    button.resize(80, 24);
    QSignalSpy actions(&button, &SpringButton::action);
    QTest::mousePress(&button, Qt::LeftButton);
    EXPECT_EQ(button.state(), State::on);
    QTest::mouseRelease(&button, Qt::LeftButton);
    EXPECT_EQ(button.state(), State::off);
    // Press and release both change the state, yet only one action may come out of the pair.
    EXPECT_EQ(actions.count(), 1);
}

TEST(FlatButton, LeavingDuringAPressCancelsIt) {
    FlatButton button;
    button.resize(80, 24);
    QSignalSpy actions(&button, &SpringButton::action);
    enter(&button);
    QTest::mousePress(&button, Qt::LeftButton);
    // The cancel takes effect on leaving, before the release: the state is already off here, and
    // the later release must neither send the action nor change the state.
    leave(&button);
    EXPECT_EQ(button.state(), State::off);
    QTest::mouseRelease(&button, Qt::LeftButton);
    EXPECT_EQ(actions.count(), 0);
    EXPECT_EQ(button.state(), State::off);
}

TEST(FlatButton, NonMomentaryButtonStaysOnUntilTheNextClick) {
    FlatButton button;
    button.resize(80, 24);
    button.setMomentary(false);
    // A mouseClick is a full press and release. Without the momentary mode the state outlives the
    // release, so the first click leaves the button on and the second turns it off.
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(button.state(), State::on);
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(button.state(), State::off);
}

TEST(FlatButton, HoverColoursWinOverHighlightColoursOnlyWhileNotPressed) {
    FlatButton button;
    button.resize(80, 24);
    button.setMomentary(false);
    button.setBackgroundColor(grey);
    button.setBackgroundHoverColor(green);
    button.setBackgroundHighlightColor(red);
    // The title gets no hover colour, only a normal and a highlight one.
    button.setTitleColor(grey);
    button.setTitleHighlightColor(blue);
    EXPECT_EQ(rgba(button.shownColor(QStringLiteral("backgroundColor"))), rgba(grey));

    enter(&button);
    EXPECT_EQ(rgba(button.shownColor(QStringLiteral("backgroundColor"))), rgba(green));
    QTest::mousePress(&button, Qt::LeftButton);
    EXPECT_EQ(rgba(button.shownColor(QStringLiteral("backgroundColor"))), rgba(red));  // down: highlight
    EXPECT_EQ(rgba(button.shownColor(QStringLiteral("foregroundColor"))), rgba(blue));
    // The state is set to on while the mouse is still down; the cancel that follows must still end
    // in the normal colours, with neither highlight nor hover left over.
    button.setState(State::on);
    leave(&button);  // cancels the press: back off
    EXPECT_EQ(rgba(button.shownColor(QStringLiteral("backgroundColor"))), rgba(grey));
    EXPECT_EQ(rgba(button.shownColor(QStringLiteral("foregroundColor"))), rgba(grey));
    QTest::mouseRelease(&button, Qt::LeftButton);  // no button stays down for later tests
}

TEST(FlatButton, OnlyChangedColoursAreAnimated) {
    FlatButton button;
    button.setAnimationDuration(0.2);
    button.setBorderColor(red);
    button.setBackgroundColor(green);
    // Two colours were given a value, border and background, hence two animations. Updating the
    // layers with nothing changed adds none, and clearing the border brings the count to three.
    const int afterSetup = button.colorAnimationsAdded();
    EXPECT_EQ(afterSetup, 2);
    button.updateLayerColors();
    EXPECT_EQ(button.colorAnimationsAdded(), afterSetup);
    button.setBorderColor(std::nullopt);  // to no colour is still a change
    EXPECT_EQ(button.colorAnimationsAdded(), afterSetup + 1);
}

TEST(FlatButton, ImageAndTitleGeometry) {
    FlatButton button;
    button.resize(100, 40);
    button.setText(QStringLiteral("Insert"));
    button.setImage(StyleKit::imageOfStarButton(1, 0, 0));  // 24 × 24
    button.setImageSpacing(4);
    // Text size depends on the fonts of the machine, so the expected positions are computed from
    // the button's own title font instead of being written as fixed numbers.
    const QSizeF title(QFontMetricsF(button.titleFont()).horizontalAdvance(button.text()),
                       QFontMetricsF(button.titleFont()).height());
    // Without hugging, the image sits 4 from its edge and the title 4 from the opposite one: at
    // the right, 100 − 24 − 4 = 72. With hugging, the pair is centred and each part is pushed 4
    // outwards. For a title 36 wide, imageLeft gives image x (100 − 24 − 36) / 2 − 4 = 16 and
    // title x (100 + 24 − 36) / 2 + 4 = 48, which leaves 8 between the image's right edge at 40
    // and the title.
    const struct {
        FlatButton::ImagePosition position;
        bool hugs;
        double imageX, imageY;
        double titleX, titleY;
    } cases[] = {
        {FlatButton::ImagePosition::imageLeft, false, 4, 8, 100 - title.width() - 4, (40 - title.height()) / 2},
        {FlatButton::ImagePosition::imageRight, false, 100 - 24 - 4, 8, 4, (40 - title.height()) / 2},
        {FlatButton::ImagePosition::imageLeft, true, (100 - 24 - title.width()) / 2 - 4, 8, (100 + 24 - title.width()) / 2 + 4,
         (40 - title.height()) / 2},
        {FlatButton::ImagePosition::imageAbove, false, 38, 4, (100 - title.width()) / 2, 40 - title.height() - 4},
        {FlatButton::ImagePosition::imageBelow, true, 38, (40 - 24 + title.height()) / 2 + 4, (100 - title.width()) / 2,
         (40 - 24 - title.height()) / 2 - 4},
    };
    for (const auto &c : cases) {
        button.setImagePosition(c.position);
        button.setImageHugsTitle(c.hugs);
        // The origin and the frame are optional, so both are asserted before they are
        // dereferenced.
        ASSERT_TRUE(button.imageOrigin().has_value());
        EXPECT_EQ(*button.imageOrigin(), QPointF(std::round(c.imageX), std::round(c.imageY))) << int(c.position) << c.hugs;
        ASSERT_TRUE(button.titleFrame().has_value());
        EXPECT_EQ(button.titleFrame()->topLeft(), QPointF(std::round(c.titleX), std::round(c.titleY))) << int(c.position) << c.hugs;
        // The position is rounded to the nearest whole number but the width is rounded up, so the
        // frame is never narrower than the text.
        EXPECT_EQ(button.titleFrame()->width(), std::ceil(title.width()));
    }
    // The button still has both text and image here. The position alone decides that imageOnly
    // drops the title and noImage drops the image; an empty text then removes the title as well.
    button.setImagePosition(FlatButton::ImagePosition::imageOnly);
    EXPECT_FALSE(button.titleFrame().has_value());
    button.setImagePosition(FlatButton::ImagePosition::noImage);
    EXPECT_FALSE(button.imageOrigin().has_value());
    button.setText(QString());
    EXPECT_FALSE(button.titleFrame().has_value());
}

TEST(FlatButton, TitleFontFollowsTheControlSize) {
    FlatButton button;
    const double regular = button.titleFont().pointSizeF();
    button.setControlSize(FlatButton::ControlSize::small);
    const double small = button.titleFont().pointSizeF();
    button.setControlSize(FlatButton::ControlSize::mini);
    // The sizes hang on two bases: mini is two points below small, and large is one point above
    // the initial font.
    EXPECT_DOUBLE_EQ(button.titleFont().pointSizeF(), small - 2);
    button.setControlSize(FlatButton::ControlSize::large);
    EXPECT_DOUBLE_EQ(button.titleFont().pointSizeF(), regular + 1);
}

TEST(FlatButton, ADisabledButtonLetsClicksThroughAndLooksDisabled) {
    QWidget parent;
    parent.resize(100, 40);
    // The parent widget owns the button and deletes it, so the test must not.
    auto *button = new FlatButton(&parent);
    button->setGeometry(0, 0, 100, 40);
    button->setBackgroundColor(red);
    // The button has neither text nor image, so its centre pixel shows the background alone.
    const QRgb enabledPixel = button->grab().toImage().pixel(50, 20);
    button->setEnabled(false);
    // The attribute makes Qt pass mouse events to the widget underneath instead of swallowing
    // them. Enabling the button must clear it again and restore full strength.
    EXPECT_TRUE(button->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_DOUBLE_EQ(button->alphaValue(), 0.5);
    EXPECT_NE(button->grab().toImage().pixel(50, 20), enabledPixel) << "a disabled button is drawn at half strength";
    button->setEnabled(true);
    EXPECT_FALSE(button->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_DOUBLE_EQ(button->alphaValue(), 1.0);
    EXPECT_EQ(button->grab().toImage().pixel(50, 20), enabledPixel);
}
