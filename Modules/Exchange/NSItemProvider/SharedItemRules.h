#pragma once
#include "OndrixExchangeExport.h"
#include <QList>
#include <QString>
#include <QUrl>
#include <optional>
#include "NSItemProvider/DecodedItem.h"
#include "Platform/Core/Range.h"

namespace ondrix {

/// The rules that shape what a share brings into a note, applied to the
/// decoded items between decoding and composing.
namespace SharedItemRules {

/// The host of the platform's map links, whose shares keep only the link.
inline constexpr const char *mapsHost = "maps.apple.com";

/// The preview-picture rule: of exactly two attachments, a picture and a web
/// link, only the link is kept (the picture is the page's preview).
[[nodiscard]] ONDRIX_EXCHANGE_EXPORT QList<DecodedNSItemPtr> filteredAttachments(const QList<DecodedNSItemPtr> &attachments);

/// The map rule: a share of one item with content text whose first link is
/// a map link keeps the text and that link only. None when it does not apply.
[[nodiscard]] ONDRIX_EXCHANGE_EXPORT std::optional<DecodedItem> mapItem(const QList<DecodedItem> &items);

/// The link-title rule: a share of one bare link (no text, no label) gets
/// the page's title; the link to fetch it for, none when it does not apply.
[[nodiscard]] ONDRIX_EXCHANGE_EXPORT std::optional<QUrl> linkNeedingTitle(const QList<DecodedItem> &items);
/// The share once the page's title came: the title as text, with the link.
[[nodiscard]] ONDRIX_EXCHANGE_EXPORT DecodedItem titledLink(const QUrl &url, const QString &title);

/// What goes before content inserted at the caret so that it does not run
/// into the text before it: nothing at the start, after white space or with
/// a selection; a space at the start of a paragraph; else a line break.
enum class Separator { none, space, lineBreak };
[[nodiscard]] ONDRIX_EXCHANGE_EXPORT Separator separatorBefore(const QString &text, platform::Range selection);

} // namespace SharedItemRules

} // namespace ondrix
