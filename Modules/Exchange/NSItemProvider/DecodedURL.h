/*
 * Holds a link and its optional title as one of the decoded kinds. The constructor moves both in;
 * the setters serve only while the item is still being built, since `DecodedNSItemPtr` points to a
 * const item.
 */
#pragma once
#include "OndrixExchangeExport.h"
#include <QString>
#include <QUrl>
#include <optional>
#include "NSItemProvider/DecodedNSItem.h"

namespace ondrix {

/// A shared link, with the title that came with it.
class ONDRIX_EXCHANGE_EXPORT DecodedURL final : public DecodedNSItem {
public:
    DecodedURL(QUrl url, std::optional<QString> label) : m_url(std::move(url)), m_label(std::move(label)) {}

    [[nodiscard]] const QUrl &url() const { return m_url; }
    void setUrl(const QUrl &url) { m_url = url; }
    [[nodiscard]] const std::optional<QString> &label() const { return m_label; }
    void setLabel(const std::optional<QString> &label) { m_label = label; }

private:
    QUrl m_url;
    std::optional<QString> m_label;
};

} // namespace ondrix
