/*
 * Runs the built widget program as a separate process and judges it by its exit code, its messages
 * and the PNG it writes. A run first publishes note lists into a scratch container, then starts
 * the program with that container's root in its environment and reads the image back. Lists have
 * to be published before rendering, because the folder on disk is the only link between the two
 * processes. Pixel checks use exact colors for flat background and a tolerant count for drawn
 * text.
 */
#include <QImage>
#include <QProcess>
#include "LibraryManager/ContainerConfiguration.h"
#include "OndrixWidgetKit/Model/WidgetFiles.h"
#include "OndrixWidgetKit/Model/WidgetNoteList.h"
#include "OrvexFoundation/Dates/DateFunctions.h"
#include "Platform/Resources/Bundle.h"
#include "Support/TestSupport.h"

using namespace ondrix;

namespace {

/// Runs the widget program on a library in a scratch container, with the
/// clock, zone and locale pinned.
class ProgramRun {
public:
    ProgramRun() {
        // The group name is read from the extension's own bundle. The program receives just the
        // container root, so this path has to match the folder it works out for itself, or
        // published lists would go unread.
        const QString group =
            ContainerConfiguration(platform::Bundle::named(QStringLiteral("OndrixWidgetExtension"))).appGroupIdentifier();
        m_widgets = QUrl::fromLocalFile(m_containers.filePath(group + QStringLiteral("/Release/Application/Widgets")));
    }
    void publish(const QList<WidgetNoteList> &lists) const { writeWidgetNoteLists(lists, WidgetListSource::upcoming(), m_widgets); }

    /// The image the program wrote, or a null image.
    QImage render(const QString &family, const QStringList &extra = {}) const {
        const QString out = m_containers.filePath(family + QStringLiteral(".png"));
        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The program starts from the inherited environment with two overrides: containers are
        // looked up in the scratch folder instead of the user's, and Qt draws without a display.
        environment.insert(QStringLiteral("ONDRIX_GROUP_CONTAINERS_ROOT"), m_containers.path());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(ONDRIX_WIDGET_PROGRAM),
                      QStringList{"--render", family, "--out", out, "--now", "2026-12-14T12:00:00Z", "--time-zone",
                                  "Europe/Berlin", "--locale", "en_US"} + extra);
        // The exit code and the error text are meaningful once the process has ended, so the wait
        // comes first. These are EXPECT checks because ASSERT needs a function returning void;
        // after a failure the caller's null check on the image stops the test.
        EXPECT_TRUE(program.waitForFinished(60000));
        EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
        return QImage(out);
    }

private:
    testsupport::ScratchFolder m_containers;
    QUrl m_widgets;
};

// Counts opaque pixels whose red, green and blue each lie within the tolerance. For (0, 102, 255)
// and 40 that means red up to 40, green 62 to 142 and blue from 215. Partly transparent pixels,
// such as those on a rounded edge, don't count.
int pixelsNear(const QImage &image, const QColor &color, int tolerance) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor p = image.pixelColor(x, y);
            count += std::abs(p.red() - color.red()) <= tolerance && std::abs(p.green() - color.green()) <= tolerance
                && std::abs(p.blue() - color.blue()) <= tolerance && p.alpha() == 255;
        }
    return count;
}

} // namespace

TEST(OndrixWidgetExtensionTests, RendersEachFamilyOfThePublishedNotes) {
    ProgramRun run;
    // Has to equal the --now value that render() passes. The note then starts at 13:00 UTC, an
    // hour ahead of the program's clock, and the list dates from an hour before it.
    const platform::Date now = *orvex::dateWithStringValue("2026-12-14T12:00:00Z");
    WidgetNote note("Plan the week", "Groceries, the dentist and the reading list.", "Home");
    note.setSectionIdentifier("N1");
    note.setStartDate(now.addingTimeInterval(3600));
    note.setIsOnTheOndrix(true);
    WidgetNoteList list(now.addingTimeInterval(-3600), WidgetListSource::upcoming());
    list.setNotes({note, note, note});
    // A green of 0.4 becomes 0.4 * 255 = 102, which gives the QColor(0, 102, 255) counted below.
    list.setAccentColor(WidgetColor(0.0, 0.4, 1.0, 1.0));
    run.publish({list});
    const struct {
        const char *family;
        QSize size;
    } cases[] = {{"small", {340, 340}}, {"medium", {728, 340}}, {"large", {728, 764}}};
    for (const auto &c : cases) {
        const QImage image = run.render(QString::fromLatin1(c.family));
        ASSERT_FALSE(image.isNull()) << c.family;
        EXPECT_EQ(image.size(), c.size);
        EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0) << "rounded corner";
        // Eight pixels in at half height is clear of the rounded corners and close to the left
        // edge, so the plain background is expected there.
        EXPECT_EQ(image.pixelColor(8, image.height() / 2), QColor(255, 255, 255)) << c.family;
        EXPECT_GT(pixelsNear(image, QColor(0, 102, 255), 40), 20) << "the date in the list's accent, " << c.family;
    }
}

TEST(OndrixWidgetExtensionTests, WithoutAFileItRendersTheEmptyStateAndRejectsBadArguments) {
    ProgramRun run;
    const QImage image = run.render("medium", {"--appearance", "dark"});
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.pixelColor(8, image.height() / 2), QColor(44, 44, 46));
    EXPECT_GT(pixelsNear(image, QColor(255, 181, 0), 40), 20) << "the message in the artwork's accent";

    // Started directly because render() expects exit code 0, while this run has to fail.
    QProcess program;
    program.start(QStringLiteral(ONDRIX_WIDGET_PROGRAM),
                  {"--render", "huge", "--out", "/nonexistent/x.png"});
    ASSERT_TRUE(program.waitForFinished(60000));
    EXPECT_NE(program.exitCode(), 0);
}

// Without a display, help and mistakes still answer, and the window says how
// to get one instead of the toolkit stopping the program.
TEST(OndrixWidgetExtensionTests, WithoutADisplayItExplainsInsteadOfStopping) {
    // QT_QPA_PLATFORM goes too: an inherited "offscreen" would let the window open without a
    // display, and the last case would not reach its message.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    const struct {
        QStringList arguments;
        int exitCode;
        const char *said;
    } cases[] = {
        {{"--help"}, 0, "--render"},
        {{"--filter", "x"}, 2, "Not a filter number"},
        {{}, 2, "xvfb-run"},
    };
    for (const auto &c : cases) {
        QProcess program;
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(ONDRIX_WIDGET_PROGRAM), c.arguments);
        ASSERT_TRUE(program.waitForFinished(60000));
        // Both streams are joined, so a case doesn't depend on which one carries the message.
        const QString said = QString::fromLocal8Bit(program.readAllStandardOutput() + program.readAllStandardError());
        // A crash also ends the process, and exitCode() is valid only after a normal exit, so the
        // status is checked separately.
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << c.arguments.join(u' ').toStdString();
        EXPECT_EQ(program.exitCode(), c.exitCode) << c.arguments.join(u' ').toStdString();
        EXPECT_TRUE(said.contains(QString::fromLatin1(c.said))) << said.toStdString();
    }
}
