#pragma once
#include "OndrixExchangeExport.h"
#include <QString>

namespace ondrix {

/// The pasteboard types of the system's own content, by the names the
/// pasteboard knows them: the type identifier texts, made once on first use.
namespace PasteboardType {

ONDRIX_EXCHANGE_EXPORT const QString &document();
ONDRIX_EXCHANGE_EXPORT const QString &section();
ONDRIX_EXCHANGE_EXPORT const QString &paragraph();
ONDRIX_EXCHANGE_EXPORT const QString &smartOverview();
ONDRIX_EXCHANGE_EXPORT const QString &sidebarItem();
ONDRIX_EXCHANGE_EXPORT const QString &day();
ONDRIX_EXCHANGE_EXPORT const QString &event();
ONDRIX_EXCHANGE_EXPORT const QString &reminder();
ONDRIX_EXCHANGE_EXPORT const QString &sectionText();
ONDRIX_EXCHANGE_EXPORT const QString &fileAttachment();
ONDRIX_EXCHANGE_EXPORT const QString &internalLink();
ONDRIX_EXCHANGE_EXPORT const QString &urlName();
ONDRIX_EXCHANGE_EXPORT const QString &tableCells();
/// "public.file-url".
ONDRIX_EXCHANGE_EXPORT const QString &platformIndependentFileURL();
/// "public.url".
ONDRIX_EXCHANGE_EXPORT const QString &platformIndependentURL();

} // namespace PasteboardType

} // namespace ondrix
