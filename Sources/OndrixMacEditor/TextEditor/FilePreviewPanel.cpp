#include "OndrixMacEditor/TextEditor/FilePreviewPanel.h"
#include <QFile>
#include <QUrl>
#include "OndrixMacEditor/TextEditor/LinkOpener.h"

namespace ondrix {

FilePreviewPanel::~FilePreviewPanel() = default;

bool FilePreviewPanel::makePrivate(const QString &filePath) {
    return QFile::setPermissions(filePath, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

namespace {

class DesktopFilePreviewPanel final : public FilePreviewPanel {
public:
    [[nodiscard]] bool exists() const override { return m_shown; }
    void show(const QString &filePath, const QString &, bool) override {
        m_shown = true;
        openLink(QUrl::fromLocalFile(filePath));
    }

private:
    bool m_shown = false;
};

} // namespace

std::shared_ptr<FilePreviewPanel> FilePreviewPanel::desktop() {
    static const std::shared_ptr<FilePreviewPanel> panel = std::make_shared<DesktopFilePreviewPanel>();
    return panel;
}

} // namespace ondrix
