#pragma once
#include "OndrixExchangeExport.h"
#include <QVariantMap>
#include "NSItemProvider/DecodedNSItem.h"

namespace ondrix {

/// Copied note text: the note's property dictionary exactly as it was read,
/// neither checked nor completed.
class ONDRIX_EXCHANGE_EXPORT DecodedSection final : public DecodedNSItem {
public:
    explicit DecodedSection(QVariantMap section) : m_section(std::move(section)) {}

    [[nodiscard]] const QVariantMap &section() const { return m_section; }
    void setSection(const QVariantMap &section) { m_section = section; }

private:
    QVariantMap m_section;
};

} // namespace ondrix
