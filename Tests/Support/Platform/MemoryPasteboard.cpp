#include "Support/Platform/MemoryPasteboard.h"

namespace platform {

MemoryPasteboard::MemoryPasteboard(QString name) : Pasteboard(std::move(name)) {}

MemoryPasteboard::~MemoryPasteboard() = default;

QStringList MemoryPasteboard::types() const {
    QStringList result;
    result.reserve(m_items.size());
    for (const auto &item : m_items)
        result.append(item.first);
    return result;
}

std::optional<QByteArray> MemoryPasteboard::data(const QString &type) const {
    for (const auto &item : m_items)
        if (item.first == type)
            return item.second;
    return std::nullopt;
}

void MemoryPasteboard::setData(const QByteArray &data, const QString &type) {
    for (auto &item : m_items) {
        if (item.first == type) {
            item.second = data;
            return;
        }
    }
    m_items.append({type, data});
}

void MemoryPasteboard::setFilePromiseReceivers(const QList<std::shared_ptr<FilePromiseReceiver>> &receivers) {
    m_filePromiseReceivers = receivers;
    setData({}, StandardPasteboardType::filePromise);
}

} // namespace platform
