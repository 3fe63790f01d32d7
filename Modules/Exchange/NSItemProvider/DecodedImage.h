#pragma once
#include "OndrixExchangeExport.h"
#include <QString>
#include <optional>
#include "NSItemProvider/DecodedNSItem.h"
#include "Platform/Images/Image.h"

namespace ondrix {

/// A shared image that came without a file of its own.
class ONDRIX_EXCHANGE_EXPORT DecodedImage final : public DecodedNSItem {
public:
    DecodedImage(std::optional<QString> name, platform::Image image) : m_name(std::move(name)), m_image(std::move(image)) {}

    /// The name the sharing program suggested, when it suggested one.
    [[nodiscard]] const std::optional<QString> &name() const { return m_name; }
    void setName(const std::optional<QString> &name) { m_name = name; }
    [[nodiscard]] const platform::Image &image() const { return m_image; }
    void setImage(const platform::Image &image) { m_image = image; }

private:
    std::optional<QString> m_name;
    platform::Image m_image;
};

} // namespace ondrix
