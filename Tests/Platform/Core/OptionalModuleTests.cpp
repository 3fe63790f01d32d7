#include "Platform/Core/OptionalModule.h"

#include <QBuffer>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <functional>
#include <gtest/gtest.h>
#include <iostream>
#include <link.h>
#include <string>
#include "Platform/ChildProcessSupport.h"
#include "Platform/Images/HeifDecoder.h"
#include "Platform/Images/ImageReading.h"
#include "Platform/Images/PlatformImage.h"
#include "Platform/Notifications/DistributedNotificationCenter.h"
#include "Platform/Notifications/SessionBusChannel.h"
#include "Platform/Sound/InterfaceSound.h"
#include "Platform/Sound/SoundFilePlayer.h"
#include "Support/HeifFixture.h"
#include "Support/TestSupport.h"

namespace {

/// Whether this process has loaded the module's library.
bool optionalModuleTestsIsLoaded(const std::string &moduleName) {
    struct Search {
        std::string suffix;
        bool found = false;
    } search{"/lib" + moduleName + ".so"};
    dl_iterate_phdr(
        [](dl_phdr_info *info, size_t, void *data) {
            auto *search = static_cast<Search *>(data);
            const std::string name = info->dlpi_name ? info->dlpi_name : "";
            if (name.size() >= search->suffix.size() &&
                name.compare(name.size() - search->suffix.size(), search->suffix.size(), search->suffix) == 0)
                search->found = true;
            return search->found ? 1 : 0;
        },
        &search);
    return search.found;
}

class OptionalModuleTestsPlayer final : public platform::SoundFilePlayer {
public:
    void play(const QString &, float) const override {}
};

const char *const optionalModuleTestsModules[] = {"OndrixImages", "OndrixHeifDecoding", "OndrixPDFRendering",
                                                  "OndrixSound", "OndrixSessionBus"};

} // namespace

// Run by EachModuleIsLoadedOnlyOnFirstUseInAFreshProcess in a process of its
// own: this executable does not link the modules, so what loads them is the
// first picture, page or sound.
TEST(OptionalModuleChild, DISABLED_ModulesLoadOnFirstUse) {
    if (!testsupport::isChild(QStringLiteral("optional-modules")))
        GTEST_SKIP();
    const testsupport::ScratchFolder folder;
    QImage picture(32, 16, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QByteArray png;
    {
        QBuffer buffer(&png);
        ASSERT_TRUE(buffer.open(QIODevice::WriteOnly) && picture.save(&buffer, "PNG"));
    }
    // Without an HEVC encoder here, a bare HEIF header still goes to the
    // decoder, which finds no picture in it.
    const QByteArray encoded = testsupport::HeifFixture::heic(picture);
    const QByteArray heic = encoded.isEmpty() ? QByteArray("\0\0\0\x18" "ftypheic", 12) + QByteArray(20, '\0') : encoded;
    const QString pdf = folder.filePath(QStringLiteral("page.pdf"));
    {
        QPdfWriter writer(pdf);
        writer.setPageSize(QPageSize(QSizeF(200, 100), QPageSize::Point));
        QPainter painter(&writer);
        painter.fillRect(QRectF(0, 0, 50, 50), Qt::black);
    }
    for (const char *module : optionalModuleTestsModules)
        ASSERT_FALSE(optionalModuleTestsIsLoaded(module)) << module << " is loaded before it is needed";
    const struct {
        const char *module;
        std::function<bool()> use;
    } cases[] = {
        // A picture in a format the graphics library reads.
        {"OndrixImages",
         [&] {
             const std::optional<platform::Image> image = platform::imageWithData(png);
             return image && image->width() == 32 && image->pixel(0, 0) == 0xFFFF0000u;
         }},
        {"OndrixHeifDecoding",
         [&] {
             const std::optional<platform::Image> image = platform::imageWithData(heic);
             return encoded.isEmpty() ? !image : image && image->width() == 32 && image->height() == 16;
         }},
        {"OndrixPDFRendering", [&] { return platform::hasFirstPDFPage(pdf) && platform::firstPDFPageImage(pdf); }},
        {"OndrixSound",
         [&] {
             // No sound server need answer: what is checked is that the
             // player was loaded to try.
             platform::SystemSound(folder.filePath(QStringLiteral("click.oga"))).play();
             return platform::SoundFilePlayer::installed() != nullptr;
         }},
        // Whether or not a session bus answers, the centre loaded the
        // module to ask.
        {"OndrixSessionBus",
         [&] {
             const platform::DistributedNotificationCenter center;
             (void)center.isConnected();
             return platform::SessionBusChannel::installed() != nullptr;
         }},
    };
    for (const auto &c : cases) {
        EXPECT_FALSE(optionalModuleTestsIsLoaded(c.module)) << c.module << " is loaded by another module's use";
        EXPECT_TRUE(c.use()) << c.module;
        EXPECT_TRUE(optionalModuleTestsIsLoaded(c.module)) << c.module << " is not loaded by its first use";
    }
    std::cout << "optional modules checked" << std::endl;
}

TEST(OptionalModuleTests, EachModuleIsLoadedOnlyOnFirstUseInAFreshProcess) {
    QProcess child;
    testsupport::startChild(child, QStringLiteral("OptionalModuleChild.DISABLED_ModulesLoadOnFirstUse"),
                            QStringLiteral("optional-modules"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return child.state() == QProcess::NotRunning; }));
    const QByteArray output = child.readAll();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("optional modules checked")) << output.toStdString();
}

// A module that is missing, or lacks the entry asked for, is no module: the
// installation holds nothing (as when nothing was ever installed) until
// something is installed.
TEST(OptionalModuleTests, AMissingModuleOrEntryLeavesNothingInstalled) {
    const struct {
        const char *module;
        const char *entry;
    } cases[] = {
        {"OndrixNoSuchModule", "ondrixMakeSoundFilePlayer"},
        {"OndrixSound", "ondrixNoSuchEntry"},
        {"OndrixSound", "ondrixMakeHeifDecoder"},   // another module's entry
        {"", "ondrixMakeSoundFilePlayer"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(platform::optionalModuleEntry(c.module, c.entry), nullptr) << c.module << " " << c.entry;
        platform::OptionalModuleInstallation<platform::SoundFilePlayer> installation(c.module, c.entry);
        EXPECT_EQ(installation.installed(), nullptr) << c.module << " " << c.entry;
        const auto player = std::make_shared<const OptionalModuleTestsPlayer>();
        EXPECT_EQ(installation.install(player), nullptr);
        EXPECT_EQ(installation.installed(), player);
    }
    EXPECT_NE(platform::optionalModuleEntry("OndrixSound", "ondrixMakeSoundFilePlayer"), nullptr);
}
