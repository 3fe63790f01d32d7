#include "Models/TypeIdentifierExtensions.h"

#include <QHash>

namespace ondrix {

namespace {

const QHash<QString, QString> &extensionsByTypeIdentifier() {
    static const QHash<QString, QString> table = {
        // Images
        {QStringLiteral("public.jpeg"), QStringLiteral("jpg")},
        {QStringLiteral("public.png"), QStringLiteral("png")},
        {QStringLiteral("public.tiff"), QStringLiteral("tiff")},
        {QStringLiteral("public.heic"), QStringLiteral("heic")},
        {QStringLiteral("public.heif"), QStringLiteral("heif")},
        {QStringLiteral("com.compuserve.gif"), QStringLiteral("gif")},
        {QStringLiteral("com.microsoft.bmp"), QStringLiteral("bmp")},
        {QStringLiteral("org.webmproject.webp"), QStringLiteral("webp")},
        {QStringLiteral("public.svg-image"), QStringLiteral("svg")},
        {QStringLiteral("com.microsoft.ico"), QStringLiteral("ico")},
        // Documents
        {QStringLiteral("com.adobe.pdf"), QStringLiteral("pdf")},
        {QStringLiteral("public.rtf"), QStringLiteral("rtf")},
        {QStringLiteral("com.apple.rtfd"), QStringLiteral("rtfd")},
        {QStringLiteral("com.apple.flat-rtfd"), QStringLiteral("rtfd")},
        {QStringLiteral("public.html"), QStringLiteral("html")},
        {QStringLiteral("public.xml"), QStringLiteral("xml")},
        {QStringLiteral("public.json"), QStringLiteral("json")},
        {QStringLiteral("com.microsoft.word.doc"), QStringLiteral("doc")},
        {QStringLiteral("org.openxmlformats.wordprocessingml.document"), QStringLiteral("docx")},
        {QStringLiteral("com.microsoft.excel.xls"), QStringLiteral("xls")},
        {QStringLiteral("org.openxmlformats.spreadsheetml.sheet"), QStringLiteral("xlsx")},
        {QStringLiteral("com.microsoft.powerpoint.ppt"), QStringLiteral("ppt")},
        {QStringLiteral("org.openxmlformats.presentationml.presentation"), QStringLiteral("pptx")},
        {QStringLiteral("com.apple.keynote.key"), QStringLiteral("key")},
        {QStringLiteral("com.apple.iwork.pages.pages"), QStringLiteral("pages")},
        {QStringLiteral("com.apple.iwork.numbers.numbers"), QStringLiteral("numbers")},
        {QStringLiteral("public.vcard"), QStringLiteral("vcf")},
        {QStringLiteral("com.apple.ical.ics"), QStringLiteral("ics")},
        {QStringLiteral("public.email-message"), QStringLiteral("eml")},
        // Text
        {QStringLiteral("public.plain-text"), QStringLiteral("txt")},
        {QStringLiteral("public.utf8-plain-text"), QStringLiteral("txt")},
        {QStringLiteral("public.utf16-plain-text"), QStringLiteral("txt")},
        {QStringLiteral("public.text"), QStringLiteral("txt")},
        {QStringLiteral("net.daringfireball.markdown"), QStringLiteral("md")},
        {QStringLiteral("public.comma-separated-values-text"), QStringLiteral("csv")},
        {QStringLiteral("public.tab-separated-values-text"), QStringLiteral("tsv")},
        // Archives
        {QStringLiteral("public.zip-archive"), QStringLiteral("zip")},
        {QStringLiteral("org.gnu.gnu-zip-archive"), QStringLiteral("gz")},
        {QStringLiteral("public.tar-archive"), QStringLiteral("tar")},
        // Audio and video
        {QStringLiteral("public.mp3"), QStringLiteral("mp3")},
        {QStringLiteral("public.mpeg-4-audio"), QStringLiteral("m4a")},
        {QStringLiteral("com.microsoft.waveform-audio"), QStringLiteral("wav")},
        {QStringLiteral("public.aiff-audio"), QStringLiteral("aiff")},
        {QStringLiteral("public.mpeg-4"), QStringLiteral("mp4")},
        {QStringLiteral("com.apple.quicktime-movie"), QStringLiteral("mov")},
        {QStringLiteral("public.avi"), QStringLiteral("avi")},
    };
    return table;
}

} // namespace

std::optional<QString> preferredFilenameExtension(const QString &typeIdentifier) {
    const auto &table = extensionsByTypeIdentifier();
    const auto found = table.constFind(typeIdentifier.toLower());
    if (found == table.cend())
        return std::nullopt;
    return *found;
}

} // namespace ondrix
