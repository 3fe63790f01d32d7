#include "OndrixMacEditor/TextEditor/LinkOpener.h"

#include <QDesktopServices>
#include "OrvexFoundation/Logging/Logger.h"
#include "TextTransformation/Links/OpenableLink.h"

namespace ondrix {

namespace {

std::function<bool(const QUrl &)> &linkOpenerSlot() {
    static std::function<bool(const QUrl &)> opener;
    return opener;
}

} // namespace

bool openLink(const QUrl &url) {
    if (!isOpenableLink(url)) {
        orvex::Log().warning([&] {
            return QStringLiteral("Not opening a link of scheme \"") + url.scheme() + QStringLiteral("\"");
        });
        return false;
    }
    if (const auto &opener = linkOpenerSlot())
        return opener(url);
    return QDesktopServices::openUrl(url);
}

void setDesktopLinkOpener(std::function<bool(const QUrl &)> opener) { linkOpenerSlot() = std::move(opener); }

} // namespace ondrix
