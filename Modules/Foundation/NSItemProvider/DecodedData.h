#pragma once
#include <QByteArray>
#include <QString>
#include "NSItemProvider/DecodedNSItem.h"

namespace ondrix {

/// The bytes of a shared file, unchanged, with their type and a name.
class DecodedData final : public DecodedNSItem {
public:
    DecodedData(QByteArray data, QString uti, QString name)
        : m_data(std::move(data)), m_uti(std::move(uti)), m_name(std::move(name)) {}

    [[nodiscard]] const QByteArray &data() const { return m_data; }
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
    QString m_uti;
    QString m_name;
};

} // namespace ondrix
