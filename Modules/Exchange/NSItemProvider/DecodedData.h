#pragma once
#include "OndrixExchangeExport.h"
#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>
#include "NSItemProvider/DecodedNSItem.h"

namespace ondrix {

/// The bytes of a shared file, unchanged, with their type and a name: held
/// in memory, or (for a file shared by its path) left in the file, which is
/// then read only when it is stored, in pieces.
class ONDRIX_EXCHANGE_EXPORT DecodedData final : public DecodedNSItem {
public:
    DecodedData(QByteArray data, QString uti, QString name)
        : m_data(std::move(data)), m_uti(std::move(uti)), m_name(std::move(name)) {}
    /// A shared file left where it is.
    [[nodiscard]] static std::shared_ptr<DecodedData> inFile(QString path, QString uti, QString name) {
        auto decoded = std::make_shared<DecodedData>(QByteArray(), std::move(uti), std::move(name));
        decoded->m_sourcePath = std::move(path);
        return decoded;
    }

    /// The bytes held in memory; empty for a file left where it is.
    [[nodiscard]] const QByteArray &data() const { return m_data; }
    /// The file that holds the bytes, for a file left where it is.
    [[nodiscard]] const std::optional<QString> &sourcePath() const { return m_sourcePath; }
    void setData(const QByteArray &data) { m_data = data; }
    /// The uniform type identifier of the bytes.
    [[nodiscard]] const QString &uti() const { return m_uti; }
    void setUti(const QString &uti) { m_uti = uti; }
    /// The file name without extension, or a made-up name.
    [[nodiscard]] const QString &name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }

    /// Whether the type is one of the decodable image types (a PDF never is).
    [[nodiscard]] bool representsImage() const;

private:
    QByteArray m_data;
    std::optional<QString> m_sourcePath;
    QString m_uti;
    QString m_name;
};

} // namespace ondrix
