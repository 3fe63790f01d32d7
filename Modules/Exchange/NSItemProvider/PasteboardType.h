#pragma once
#include <QString>

namespace ondrix {

/// The pasteboard types of the system's own content, by the names the
/// pasteboard knows them: the type identifier texts, made once on first use.
namespace PasteboardType {

const QString &document();
const QString &section();
const QString &paragraph();
const QString &smartOverview();
const QString &sidebarItem();
const QString &day();
const QString &event();
const QString &reminder();
const QString &sectionText();
const QString &fileAttachment();
const QString &internalLink();
const QString &urlName();
const QString &tableCells();
/// "public.file-url".
const QString &platformIndependentFileURL();
/// "public.url".
const QString &platformIndependentURL();

} // namespace PasteboardType

} // namespace ondrix
