#pragma once
#include "NSItemProvider/DecodedNSItem.h"
#include "Platform/Values/AttributedString.h"

namespace ondrix {

/// Shared text, formatted or plain.
class DecodedString final : public DecodedNSItem {
public:
    explicit DecodedString(platform::AttributedString attributedString)
        : m_attributedString(std::move(attributedString)) {}

    [[nodiscard]] const platform::AttributedString &attributedString() const { return m_attributedString; }
    void setAttributedString(const platform::AttributedString &attributedString) { m_attributedString = attributedString; }

private:
    platform::AttributedString m_attributedString;
};

} // namespace ondrix
