#include <QApplication>
#include <QDir>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

#include "LibraryManager/Preferences/Preferences.h"
#include "OndrixMacEditor/BlurView.h"
#include "OndrixMacEditor/ClickTransparentTextField.h"
#include "OndrixMacEditor/DotButton.h"
#include "OndrixMacEditor/DotCheckbox.h"
#include "OndrixMacEditor/EmptySectionList/EmptySectionListOverlayView.h"
#include "OndrixMacEditor/FlatButton.h"
#include "OndrixMacEditor/ScrollView.h"
#include "OndrixMacEditor/SearchField.h"
#include "OndrixMacEditor/SidebarTableRowView.h"
#include "OndrixMacEditor/StarButton.h"
#include "OndrixMacEditor/ThemedDrawing.h"
#include "OndrixMacEditor/Themes/ThemeColors.h"
#include "OndrixMacEditor/Themes/ThemeManager.h"
#include "OndrixMacEditor/Themes/ThemePreferenceKeys.h"
#include "Sources/OndrixMacEditor/Themes/ThemeTestSupport.h"
#include "StyleKit/StyleKit.h"

// Every control in a real window, in the light and the dark theme: the
// grabs are checked here and, when ONDRIX_CONTROL_SHEET names a folder,
// written as one sheet for a person to look at (scripts/control-sheet).

using namespace ondrix;
using State = SpringButton::ControlState;

namespace {

struct Grab {
    QString name;
    QImage image;
};

QPalette paletteFor(const MacTheme &theme) {
    QPalette palette = QApplication::palette();
    palette.setColor(QPalette::Window, toQColor(theme.backgroundColor()));
    palette.setColor(QPalette::WindowText, toQColor(theme.textColor()));
    palette.setColor(QPalette::ButtonText, toQColor(theme.textColor()));
    palette.setColor(QPalette::Text, toQColor(theme.textColor()));
    palette.setColor(QPalette::Base, toQColor(theme.textFieldBackgroundColor()));
    return palette;
}

/// Is the pixel close to the colour (the glyphs are antialiased)?
bool near(const QColor &pixel, const QColor &wanted, int tolerance = 40) {
    return std::abs(pixel.red() - wanted.red()) <= tolerance && std::abs(pixel.green() - wanted.green()) <= tolerance
           && std::abs(pixel.blue() - wanted.blue()) <= tolerance;
}

int countNear(const QImage &image, const QColor &wanted, int tolerance = 40) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (near(image.pixelColor(x, y), wanted, tolerance))
                ++count;
        }
    }
    return count;
}

class ControlSheet : public ::testing::Test {
protected:
    void SetUp() override { ThemeManager::shared().setAlwaysUsesSystemTheme(false); }
    void TearDown() override {
        Preferences::remove(ThemePreferenceKeys::appearancePreference());
        ThemeManager::shared().updateTheme(true);
    }

    /// Builds every control in one window for the appearance, grabs each.
    std::vector<Grab> grabControls(const char *appearance) {
        Preferences::set(QString::fromLatin1(appearance), ThemePreferenceKeys::appearancePreference());
        ThemeManager::shared().updateTheme(true);
        const auto theme = ThemeManager::shared().theme();

        QWidget window;
        window.setWindowTitle(QStringLiteral("Controls"));
        window.setAutoFillBackground(true);
        window.setPalette(paletteFor(*theme));
        auto *grid = new QGridLayout(&window);
        std::vector<std::pair<QString, QWidget *>> controls;
        const auto add = [&](const QString &name, QWidget *control, QSize size) {
            control->setFixedSize(size);
            grid->addWidget(control, int(controls.size()) / 4, int(controls.size()) % 4, Qt::AlignCenter);
            controls.emplace_back(name, control);
        };

        auto *spring = new SpringButton;
        spring->setText(QStringLiteral("Spring"));
        add(QStringLiteral("SpringButton"), spring, QSize(90, 28));
        auto *round = new RoundSpringButton;
        round->setBackgroundColor(toQColor(theme->accentColor()));
        round->setImage(StyleKit::imageOfStarButton(0, 1, 0));
        add(QStringLiteral("RoundSpringButton"), round, QSize(34, 34));
        for (const bool on : {false, true}) {
            auto *flat = new FlatButton;
            flat->setText(on ? QStringLiteral("Recent (on)") : QStringLiteral("Insert"));
            flat->setCornerRadius(5);
            flat->setBorderWidth(1);
            flat->setBorderColor(theme->popUpButtonBorderColor());
            flat->setBackgroundColor(theme->controlBackgroundColor(false));
            flat->setBackgroundHighlightColor(theme->accentColor());
            flat->setTitleColor(theme->textColor());
            flat->setTitleHighlightColor(theme->contrastColor());
            flat->setMomentary(false);
            flat->setState(on ? State::on : State::off);
            add(on ? QStringLiteral("FlatButton on") : QStringLiteral("FlatButton"), flat, QSize(110, 28));
        }
        const struct { const char *name; bool on, checkmark, enabled; } dots[] = {
            {"DotButton off", false, false, true}, {"DotButton on", true, false, true},
            {"DotButton check off", false, true, true}, {"DotButton check on", true, true, true},
            {"DotButton disabled", true, false, false},
        };
        for (const auto &d : dots) {
            auto *dot = new DotButton;
            dot->setTintColor(theme->accentColor());
            dot->setShowsCheckmark(d.checkmark);
            dot->setState(d.on ? State::on : State::off);
            dot->setEnabled(d.enabled);
            add(QString::fromLatin1(d.name), dot, QSize(34, 34));
        }
        for (const bool on : {false, true}) {
            auto *box = new DotCheckbox;
            box->setText(QStringLiteral("Upcoming"));
            box->setTintColor(theme->accentColor());
            box->setState(on ? State::on : State::off);
            add(on ? QStringLiteral("DotCheckbox on") : QStringLiteral("DotCheckbox off"), box, QSize(110, 22));
        }
        for (const bool on : {false, true}) {
            auto *star = new StarButton;
            star->setState(on ? State::on : State::off, false);
            add(on ? QStringLiteral("StarButton on") : QStringLiteral("StarButton off"), star, QSize(24, 24));
        }
        auto *blur = new BlurView;
        blur->setFiltersAreEnabled(true);
        blur->setFillColor(ThemeColors::withAlpha(theme->accentColor(), 0.15));
        auto *blurLabel = new ClickTransparentTextField(blur);
        blurLabel->setText(QStringLiteral("Blur + label"));
        blurLabel->setGeometry(8, 4, 120, 20);
        add(QStringLiteral("BlurView"), blur, QSize(140, 28));

        auto *search = new SearchField;
        search->setPlaceholderColor(theme->placeholderTextColor());
        search->setPlaceholderText(QStringLiteral("Search notes"));
        add(QStringLiteral("SearchField empty"), search, QSize(170, 24));
        auto *typed = new SearchField;
        typed->setText(QStringLiteral("meeting"));
        add(QStringLiteral("SearchField typed"), typed, QSize(170, 24));

        auto *model = new QStandardItemModel(4, 1, &window);
        for (int row = 0; row < 4; ++row)
            model->setItem(row, 0, new QStandardItem(QStringLiteral("Note %1").arg(row + 1)));
        auto *table = new QTableView;
        table->setModel(model);
        auto *rows = new SidebarClassicTableRowView(table);
        rows->setDropTargetRow(model->index(2, 0));
        table->setItemDelegate(rows);
        table->horizontalHeader()->hide();
        table->verticalHeader()->hide();
        table->horizontalHeader()->setStretchLastSection(true);
        table->setShowGrid(false);
        table->setFrameShape(QFrame::NoFrame);
        table->selectRow(0);
        add(QStringLiteral("Sidebar rows"), table, QSize(170, 120));

        auto *scroll = new ScrollView;
        auto *content = new QLabel(QStringLiteral("Scroll\nview\nwith\nmany\nlines\nof\ntext"));
        scroll->setWidget(content);
        add(QStringLiteral("ScrollView"), scroll, QSize(120, 80));

        auto *overlay = new EmptySectionListOverlayView;
        overlay->setAutoRefresh(false);
        overlay->setProgress(0.7f);
        overlay->applyProgress();
        add(QStringLiteral("EmptySectionListOverlayView"), overlay, QSize(340, 300));

        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
        table->setFocus();
        (void)QTest::qWaitForWindowActive(&window, 1000);
        QCoreApplication::processEvents();
        // Without a window manager a real window may never become active.
        listFocused = SidebarClassicTableRowView::isListFocused(table);
        std::vector<Grab> grabs;
        for (const auto &[name, control] : controls)
            grabs.push_back({name, control->grab().toImage()});
        return grabs;
    }

    static const QImage &image(const std::vector<Grab> &grabs, const QString &name) {
        for (const Grab &grab : grabs) {
            if (grab.name == name)
                return grab.image;
        }
        static const QImage none;
        ADD_FAILURE() << "no grab " << name.toStdString();
        return none;
    }

    static void writeSheet(const std::map<QString, std::vector<Grab>> &appearances) {
        const QString folder = qEnvironmentVariable("ONDRIX_CONTROL_SHEET");
        if (folder.isEmpty())
            return;
        const int cellWidth = 360, labelHeight = 18, margin = 12;
        int height = 0;
        for (const Grab &grab : appearances.begin()->second)
            height += std::max(34, grab.image.height()) + labelHeight + margin;
        QImage sheet(cellWidth * int(appearances.size()), height + margin, QImage::Format_ARGB32);
        sheet.fill(QColor(128, 128, 128));
        QPainter painter(&sheet);
        int column = 0;
        for (const auto &[appearance, grabs] : appearances) {
            const auto theme = appearance == QLatin1String("dark") ? QColor(39, 40, 42) : QColor(Qt::white);
            painter.fillRect(QRect(column * cellWidth + 2, 0, cellWidth - 4, sheet.height()), theme);
            int y = margin;
            for (const Grab &grab : grabs) {
                painter.setPen(appearance == QLatin1String("dark") ? Qt::white : Qt::black);
                painter.drawText(QRect(column * cellWidth + 10, y, cellWidth - 20, labelHeight), Qt::AlignLeft,
                                 appearance + QStringLiteral(": ") + grab.name);
                y += labelHeight;
                painter.drawImage(QRectF(column * cellWidth + 10, y, grab.image.width() / grab.image.devicePixelRatio(),
                                         grab.image.height() / grab.image.devicePixelRatio()),
                                  grab.image);
                y += std::max(34, int(grab.image.height() / grab.image.devicePixelRatio())) + margin;
            }
            ++column;
        }
        painter.end();
        QDir().mkpath(folder);
        EXPECT_TRUE(sheet.save(QDir(folder).filePath(QStringLiteral("Controls.png"))));
    }

    themetests::ScratchPreferences preferences;
    bool listFocused = false;
};

} // namespace

TEST_F(ControlSheet, EveryControlLooksRightInLightAndDark) {
    // Under the virtual X server the windows are real ones.
    if (qgetenv("QT_QPA_PLATFORM") == "xcb") {
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    }
    std::map<QString, std::vector<Grab>> appearances;
    for (const char *appearance : {"light", "dark"}) {
        const std::vector<Grab> grabs = grabControls(appearance);
        const auto theme = ThemeManager::shared().theme();
        const QColor accent = toQColor(theme->accentColor());
        const QColor background = toQColor(theme->backgroundColor());
        SCOPED_TRACE(appearance);

        // A dot that is on shows a filled dot in its tint; off shows only rings.
        EXPECT_TRUE(near(image(grabs, QStringLiteral("DotButton on")).pixelColor(17, 17), accent));
        EXPECT_FALSE(near(image(grabs, QStringLiteral("DotButton off")).pixelColor(17, 17), accent));
        EXPECT_GT(countNear(image(grabs, QStringLiteral("DotButton off")), accent), 20);
        // The star that is on is filled in the artwork's accent at its centre.
        EXPECT_TRUE(near(image(grabs, QStringLiteral("StarButton on")).pixelColor(12, 13), toQColor(StyleKit::accentColor())));
        EXPECT_FALSE(near(image(grabs, QStringLiteral("StarButton off")).pixelColor(12, 13), toQColor(StyleKit::accentColor())));
        // The round button fills the circle behind its image, not its corners.
        const QImage &round = image(grabs, QStringLiteral("RoundSpringButton"));
        EXPECT_TRUE(near(round.pixelColor(3, 17), accent, 12));
        EXPECT_TRUE(near(round.pixelColor(1, 1), background, 12));
        // The flat button that is on fills with the accent.
        EXPECT_TRUE(near(image(grabs, QStringLiteral("FlatButton on")).pixelColor(6, 14), accent, 12));
        // The selected sidebar row is filled with the focused selection colour,
        // the drop target row has the accent frame.
        const QImage &rows = image(grabs, QStringLiteral("Sidebar rows"));
        const Color selection = theme->selectionColor(listFocused);
        const Color base = theme->textFieldBackgroundColor();  // the list's own background
        const QColor shownSelection = toQColor(blendedColor(base, selection.alpha(), ThemeColors::withAlpha(selection, 1)));
        EXPECT_TRUE(near(rows.pixelColor(150, 5), shownSelection, 6)) << rows.pixelColor(150, 5).name().toStdString();
        int framePixels = 0;
        for (int x = 0; x < rows.width(); ++x) {
            for (int y = 0; y < rows.height(); ++y) {
                const QColor pixel = rows.pixelColor(x, y);
                framePixels += pixel.saturationF() > 0.4 && std::abs(pixel.hueF() - accent.hueF()) < 0.05;
            }
        }
        EXPECT_GT(framePixels, 100);
        // The landscape and its labels sit on the theme's background.
        const QImage &overlay = image(grabs, QStringLiteral("EmptySectionListOverlayView"));
        EXPECT_TRUE(near(overlay.pixelColor(3, 3), background, 6));
        appearances[QString::fromLatin1(appearance)] = grabs;
    }
    writeSheet(appearances);
}
