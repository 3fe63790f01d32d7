#pragma once
#include "OndrixExchangeExport.h"
#include <memory>
#include "NSItemProvider/DecodedNSItem.h"
#include "Platform/Values/AttributedString.h"

namespace ondrix {

class Section;

/// Shared text, formatted or plain. A shared web page also keeps the note
/// it reads as, so that its headings and lists go into the note as
/// paragraphs of their own; its attributed string is then that note's text
/// line by line (for summaries).
class ONDRIX_EXCHANGE_EXPORT DecodedString final : public DecodedNSItem {
public:
    explicit DecodedString(platform::AttributedString attributedString,
                           std::shared_ptr<const Section> section = nullptr)
        : m_attributedString(std::move(attributedString)), m_section(std::move(section)) {}

    [[nodiscard]] const platform::AttributedString &attributedString() const { return m_attributedString; }
    void setAttributedString(const platform::AttributedString &attributedString) { m_attributedString = attributedString; }
    /// The note a shared web page reads as; null for any other text.
    [[nodiscard]] const std::shared_ptr<const Section> &section() const { return m_section; }

private:
    platform::AttributedString m_attributedString;
    std::shared_ptr<const Section> m_section;
};

} // namespace ondrix
