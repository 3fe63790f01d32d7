#pragma once
#include <QList>
#include <utility>
#include "Platform/Pasteboard/Pasteboard.h"

namespace platform {

/// A pasteboard held in memory: the board of tests, and of exchanges that
/// never leave the program.
class MemoryPasteboard final : public Pasteboard {
public:
    explicit MemoryPasteboard(QString name = generalName);
    ~MemoryPasteboard() override;

    [[nodiscard]] QStringList types() const override;
    [[nodiscard]] std::optional<QByteArray> data(const QString &type) const override;
    void setData(const QByteArray &data, const QString &type) override;
    void clearContents() override {
        m_items.clear();
        m_filePromiseReceivers.clear();
    }

    [[nodiscard]] QList<std::shared_ptr<FilePromiseReceiver>> filePromiseReceivers() const override {
        return m_filePromiseReceivers;
    }
    /// Promises files: the board then carries `filePromise`.
    void setFilePromiseReceivers(const QList<std::shared_ptr<FilePromiseReceiver>> &receivers);

private:
    QList<std::pair<QString, QByteArray>> m_items;
    QList<std::shared_ptr<FilePromiseReceiver>> m_filePromiseReceivers;
};

} // namespace platform
