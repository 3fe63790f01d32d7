/*
 * Maps the pasteboard calls onto a QMimeData that comes from one of three backings, fixed at
 * construction. Reads go through `readable`; writes switch on the backing, where a drop ignores
 * them, an owned board edits its own object and the clipboard gets a whole new one. For a drag, an
 * owned board is filled first and `executeDrag` then hands its content to Qt.
 */
#include "Platform/Pasteboard/Qt/QtPasteboard.h"

#include <QClipboard>
#include <QDrag>
#include <QGuiApplication>
#include <QMimeData>

namespace platform {

QtPasteboard::QtPasteboard(QString name, Backing backing) : Pasteboard(std::move(name)), m_backing(backing) {}

// The board only borrows `dropped`, so it must not be read once that object is gone.
QtPasteboard::QtPasteboard(QString name, const QMimeData *dropped) : QtPasteboard(std::move(name), Backing::dropped) {
    m_dropped = dropped;
}

QtPasteboard::QtPasteboard(QString name) : QtPasteboard(std::move(name), Backing::owned) {
    m_owned = std::make_unique<QMimeData>();
}

QtPasteboard::~QtPasteboard() = default;

std::shared_ptr<QtPasteboard> QtPasteboard::general() {
    // The constructor is private, which `std::make_shared` could not call.
    return std::shared_ptr<QtPasteboard>(new QtPasteboard(generalName, Backing::clipboard));
}

const QMimeData *QtPasteboard::readable() const {
    switch (m_backing) {
    // Looked up anew at each read, so the board follows what other programs copy in the meantime.
    case Backing::clipboard: {
        QClipboard *clipboard = QGuiApplication::clipboard();
        return clipboard ? clipboard->mimeData(QClipboard::Clipboard) : nullptr;
    }
    case Backing::dropped: return m_dropped;
    case Backing::owned: return m_owned.get();
    }
    return nullptr;
}

QStringList QtPasteboard::types() const {
    const QMimeData *mimeData = readable();
    return mimeData ? mimeData->formats() : QStringList();
}

std::optional<QByteArray> QtPasteboard::data(const QString &type) const {
    const QMimeData *mimeData = readable();
    if (!mimeData || !mimeData->hasFormat(type))
        return std::nullopt;
    return mimeData->data(type);
}

void QtPasteboard::setData(const QByteArray &data, const QString &type) {
    switch (m_backing) {
    case Backing::dropped: return;
    case Backing::owned: m_owned->setData(type, data); return;
    case Backing::clipboard: break;
    }
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return;
    auto replacement = std::make_unique<QMimeData>();
    // Setting MIME data replaces all of the clipboard, so the present formats are copied over
    // first; without this, writing a second type would drop the first.
    if (const QMimeData *current = clipboard->mimeData(QClipboard::Clipboard)) {
        for (const QString &format : current->formats())
            replacement->setData(format, current->data(format));
    }
    replacement->setData(type, data);
    // The clipboard takes ownership, hence the release.
    clipboard->setMimeData(replacement.release(), QClipboard::Clipboard);
}

void QtPasteboard::clearContents() {
    switch (m_backing) {
    case Backing::dropped: return;
    case Backing::owned: m_owned = std::make_unique<QMimeData>(); return;
    case Backing::clipboard:
        if (QClipboard *clipboard = QGuiApplication::clipboard())
            clipboard->clear(QClipboard::Clipboard);
        return;
    }
}

std::unique_ptr<QMimeData> QtPasteboard::takeMimeData() {
    if (m_backing != Backing::owned)
        return nullptr;
    // A fresh object takes the place of the old one, so `m_owned` is never null on an owned board
    // and `setData` can use it unchecked.
    return std::exchange(m_owned, std::make_unique<QMimeData>());
}

int QtPasteboard::executeDrag(QObject *source, int supportedActions, int defaultAction) {
    std::unique_ptr<QMimeData> mimeData = takeMimeData();
    // A drop or clipboard board yields no data to take, so its drag ends here as ignored.
    if (!mimeData || !source)
        return Qt::IgnoreAction;
    auto *drag = new QDrag(source);
    drag->setMimeData(mimeData.release());
    return drag->exec(Qt::DropActions(supportedActions), Qt::DropAction(defaultAction));
}

} // namespace platform
