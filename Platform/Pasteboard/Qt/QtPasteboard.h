#pragma once
#include "OndrixQtPasteboardExport.h"
#include <memory>
#include "Platform/Pasteboard/Pasteboard.h"

class QMimeData;
class QObject;

namespace platform {

/// A pasteboard over Qt's MIME data: the desktop's clipboard (`general`),
/// the content of a drop, or the content of a drag being started. Every
/// format name is passed to Qt unchanged, so the system's own types travel
/// between its programs as they are.
class ONDRIX_QT_PASTEBOARD_EXPORT QtPasteboard final : public Pasteboard {
public:
    /// The clipboard of the running application (it needs a
    /// QGuiApplication); writes replace the clipboard's content as a whole,
    /// so other programs never see half a copy.
    [[nodiscard]] static std::shared_ptr<QtPasteboard> general();
    /// The content of a drop, read only: writes are ignored.
    QtPasteboard(QString name, const QMimeData *dropped);
    /// Content being written for a drag; `takeMimeData` hands it to the drag.
    explicit QtPasteboard(QString name);
    ~QtPasteboard() override;

    [[nodiscard]] QStringList types() const override;
    [[nodiscard]] std::optional<QByteArray> data(const QString &type) const override;
    void setData(const QByteArray &data, const QString &type) override;
    void clearContents() override;

    /// The written content, for a QDrag (which takes ownership); the board
    /// is empty afterwards.
    [[nodiscard]] std::unique_ptr<QMimeData> takeMimeData();
    /// Starts a drag of the written content from `source` and waits for its
    /// end: the Qt::DropAction the target chose (Qt::IgnoreAction when none).
    int executeDrag(QObject *source, int supportedActions, int defaultAction);

private:
    enum class Backing { clipboard, dropped, owned };
    QtPasteboard(QString name, Backing backing);
    [[nodiscard]] const QMimeData *readable() const;

    Backing m_backing;
    const QMimeData *m_dropped = nullptr;
    std::unique_ptr<QMimeData> m_owned;
};

} // namespace platform
