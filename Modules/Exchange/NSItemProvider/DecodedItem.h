#pragma once
#include "OndrixExchangeExport.h"
#include <QList>
#include <QString>
#include <optional>
#include "NSItemProvider/DecodedNSItem.h"
#include "Platform/Values/AttributedString.h"

namespace ondrix {

class DecodedItemTextServices;
class Store;

/// One shared item after decoding: the title and content text the sharing
/// program attached, and what its attachments decoded to (in the order the
/// sessions finished).
class ONDRIX_EXCHANGE_EXPORT DecodedItem {
public:
    enum class Category { text, image, url, file };

    DecodedItem(std::optional<platform::AttributedString> title, std::optional<platform::AttributedString> contentText,
                std::optional<QList<DecodedNSItemPtr>> attachments = std::nullopt);

    [[nodiscard]] const std::optional<platform::AttributedString> &title() const { return m_title; }
    void setTitle(const std::optional<platform::AttributedString> &title) { m_title = title; }
    [[nodiscard]] const std::optional<platform::AttributedString> &contentText() const { return m_contentText; }
    void setContentText(const std::optional<platform::AttributedString> &contentText) { m_contentText = contentText; }
    [[nodiscard]] const QList<DecodedNSItemPtr> &attachments() const { return m_attachments; }
    void setAttachments(const QList<DecodedNSItemPtr> &attachments) { m_attachments = attachments; }

    /// Whether every attachment is of the same kind as the first (true for none).
    [[nodiscard]] bool attachmentsAreOfSameType() const;
    [[nodiscard]] Category category() const;
    /// A one-line summary: the content text, a link with its title, or a count.
    [[nodiscard]] QString description() const;

    /// The item as note text: the content text, then each attachment (images
    /// and files stored into `store` as blobs, links marked through the
    /// services), separated by line breaks after text and links. Where the
    /// content text only repeats a single attachment, the attachment replaces
    /// it. Never fails: an attachment that cannot be stored adds nothing.
    [[nodiscard]] platform::AttributedString attributedString(const DecodedItemTextServices &services,
                                                              Store *store) const;

private:
    std::optional<platform::AttributedString> m_title;
    std::optional<platform::AttributedString> m_contentText;
    QList<DecodedNSItemPtr> m_attachments;
};

} // namespace ondrix
