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
    void clearContents() override { m_items.clear(); }

private:
    QList<std::pair<QString, QByteArray>> m_items;
};

} // namespace platform
