#pragma once
#include "OndrixPlatformExport.h"
#include <QList>
#include <optional>
#include "Platform/Extensions/ItemProvider.h"
#include "Platform/Values/AttributedString.h"

namespace platform {

/// One item that a program shares: an optional title and content text (a
/// caption the user typed, a page's title) and its attachments, each an
/// item provider.
class ONDRIX_PLATFORM_EXPORT ExtensionItem {
public:
    ExtensionItem() = default;

    [[nodiscard]] const std::optional<AttributedString> &attributedTitle() const { return m_attributedTitle; }
    void setAttributedTitle(const std::optional<AttributedString> &title) { m_attributedTitle = title; }

    [[nodiscard]] const std::optional<AttributedString> &attributedContentText() const { return m_attributedContentText; }
    void setAttributedContentText(const std::optional<AttributedString> &text) { m_attributedContentText = text; }

    [[nodiscard]] const QList<ItemProviderPtr> &attachments() const { return m_attachments; }
    void setAttachments(const QList<ItemProviderPtr> &attachments) { m_attachments = attachments; }

private:
    std::optional<AttributedString> m_attributedTitle;
    std::optional<AttributedString> m_attributedContentText;
    QList<ItemProviderPtr> m_attachments;
};

} // namespace platform
