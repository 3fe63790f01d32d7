#include "Sources/Host/ShareCommandLine.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include "Platform/Extensions/ItemProviderError.h"
#include "Platform/TypeIdentifiers/TypeIdentifierRegistry.h"

namespace ondrix {

namespace {

const QString shareCommandLinePlainText = QStringLiteral("public.plain-text");
const QString shareCommandLineURL = QStringLiteral("public.url");
const QString shareCommandLineFileURL = QStringLiteral("public.file-url");

struct ShareCommandLineError {
    QString message;
};

QString shareCommandLineExistingFile(const QString &path, const QString &folder) {
    const QFileInfo info(QDir(folder).filePath(path));
    if (!info.isFile() || !info.isReadable())
        throw ShareCommandLineError{QStringLiteral("not a readable file: ") + path};
    return info.absoluteFilePath();
}

QString shareCommandLineTypeOfFile(const QString &path) {
    return platform::TypeIdentifierRegistry::shared()
        .typeIdentifierForFilenameExtension(QFileInfo(path).suffix())
        .value_or(QStringLiteral("public.data"));
}

/// A file under the given type, with its file URL and name beside it, as a
/// file manager offers a file.
platform::ItemProviderPtr shareCommandLineFileProvider(const QString &path, const QString &type) {
    platform::ItemProviderPtr provider = platform::ItemProvider::create();
    provider->registerFile(type, path);
    provider->registerURL(shareCommandLineFileURL, QUrl::fromLocalFile(path));
    provider->setSuggestedName(QFileInfo(path).fileName());
    return provider;
}

/// Rich text to be read as formatted text: the file's contents under the
/// rich-text type alone, without the file's address, which would make it a
/// file card instead.
platform::ItemProviderPtr shareCommandLineRichTextProvider(const QString &path) {
    platform::ItemProviderPtr provider = platform::ItemProvider::create();
    // Read when the decoders ask, on their worker, as another program's
    // provider hands over its rich text.
    provider->registerItem(QStringLiteral("public.rtf"), [path](const platform::ItemProvider::ItemCompletion &completion) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            completion(std::monostate(), std::make_shared<platform::ItemProviderError>(
                                             platform::ItemProviderError::Case::itemUnavailable));
            return;
        }
        completion(file.readAll(), nullptr);
    });
    provider->setSuggestedName(QFileInfo(path).fileName());
    return provider;
}

platform::ItemProviderPtr shareCommandLineImageProvider(const QString &path) {
    const QString type = shareCommandLineTypeOfFile(path);
    if (!platform::TypeIdentifierRegistry::shared().conforms(type, QStringLiteral("public.image")))
        throw ShareCommandLineError{QStringLiteral("not a picture file: ") + path};
    return shareCommandLineFileProvider(path, type);
}

platform::ItemProviderPtr shareCommandLineTextProvider(const QString &text) {
    platform::ItemProviderPtr provider = platform::ItemProvider::create();
    provider->registerString(shareCommandLinePlainText, text);
    return provider;
}

QUrl shareCommandLineLink(const QString &text) {
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty())
        throw ShareCommandLineError{QStringLiteral("not a URL: ") + text};
    return url;
}

platform::ItemProviderPtr shareCommandLineURLProvider(const QUrl &url, const std::optional<QString> &label) {
    if (url.isLocalFile()) {
        const QString path = shareCommandLineExistingFile(url.toLocalFile(), QDir::currentPath());
        return shareCommandLineFileProvider(path, shareCommandLineTypeOfFile(path));
    }
    platform::ItemProviderPtr provider = platform::ItemProvider::create();
    provider->registerURL(shareCommandLineURL, url);
    if (label)
        provider->registerString(shareCommandLinePlainText, *label);
    return provider;
}

/// Builds the items while the arguments or the manifest are read.
class ShareItemsBuilder {
public:
    void startItem() {
        m_items.append(platform::ExtensionItem());
        m_attachments.append(QList<platform::ItemProviderPtr>());
        m_lastURL.reset();
    }
    platform::ExtensionItem &current() {
        if (m_items.isEmpty())
            startItem();
        return m_items.last();
    }
    void attach(const platform::ItemProviderPtr &provider) {
        current();
        m_attachments.last().append(provider);
        m_lastURL.reset();
    }
    void attachURL(const QUrl &url) {
        attach(shareCommandLineURLProvider(url, std::nullopt));
        m_lastURL = url;
    }
    void labelLastURL(const QString &label) {
        if (!m_lastURL || m_lastURL->isLocalFile())
            throw ShareCommandLineError{QStringLiteral("--url-label must follow --url")};
        m_attachments.last().last() = shareCommandLineURLProvider(*m_lastURL, label);
    }
    void retypeLastFile(const QString &type) {
        if (!m_lastFile || m_attachments.isEmpty() || m_attachments.last().isEmpty())
            throw ShareCommandLineError{QStringLiteral("--type must follow --file")};
        m_attachments.last().last() = shareCommandLineFileProvider(*m_lastFile, type);
        m_lastFile.reset();
    }
    void attachFile(const QString &path) {
        attach(shareCommandLineFileProvider(path, shareCommandLineTypeOfFile(path)));
        m_lastFile = path;
    }
    void clearLastFile() { m_lastFile.reset(); }

    QList<platform::ExtensionItem> finish() {
        for (qsizetype index = 0; index < m_items.size(); ++index)
            m_items[index].setAttachments(m_attachments.at(index));
        return m_items;
    }

private:
    QList<platform::ExtensionItem> m_items;
    QList<QList<platform::ItemProviderPtr>> m_attachments;
    std::optional<QUrl> m_lastURL;
    std::optional<QString> m_lastFile;
};

QString shareManifestString(const QJsonObject &object, const char *key) {
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isString())
        throw ShareCommandLineError{QStringLiteral("manifest: \"%1\" must be a text").arg(QLatin1String(key))};
    return value.toString();
}

/// One provider with exactly the representations the manifest lists.
platform::ItemProviderPtr shareManifestProvider(const QJsonObject &object, const QString &folder) {
    platform::ItemProviderPtr provider = platform::ItemProvider::create();
    for (const QJsonValue &entry : object.value(QLatin1String("representations")).toArray()) {
        const QJsonObject representation = entry.toObject();
        const QString type = shareManifestString(representation, "type");
        if (representation.contains(QLatin1String("string")))
            provider->registerString(type, shareManifestString(representation, "string"));
        else if (representation.contains(QLatin1String("url")))
            provider->registerURL(type, shareCommandLineLink(shareManifestString(representation, "url")));
        else if (representation.contains(QLatin1String("file")))
            provider->registerFile(type, shareCommandLineExistingFile(shareManifestString(representation, "file"), folder));
        else if (representation.contains(QLatin1String("base64")))
            provider->registerData(type, QByteArray::fromBase64(shareManifestString(representation, "base64").toLatin1()));
        else
            throw ShareCommandLineError{QStringLiteral("manifest: a representation of ") + type + QStringLiteral(" holds nothing")};
    }
    if (object.contains(QLatin1String("suggestedName")))
        provider->setSuggestedName(shareManifestString(object, "suggestedName"));
    return provider;
}

void shareManifestAttachment(ShareItemsBuilder &builder, const QJsonObject &object, const QString &folder) {
    if (object.contains(QLatin1String("representations")))
        builder.attach(shareManifestProvider(object, folder));
    else if (object.contains(QLatin1String("text")))
        builder.attach(shareCommandLineTextProvider(shareManifestString(object, "text")));
    else if (object.contains(QLatin1String("url"))) {
        builder.attachURL(shareCommandLineLink(shareManifestString(object, "url")));
        if (object.contains(QLatin1String("label")))
            builder.labelLastURL(shareManifestString(object, "label"));
    } else if (object.contains(QLatin1String("file"))) {
        builder.attachFile(shareCommandLineExistingFile(shareManifestString(object, "file"), folder));
        if (object.contains(QLatin1String("type")))
            builder.retypeLastFile(shareManifestString(object, "type"));
    } else if (object.contains(QLatin1String("image")))
        builder.attach(shareCommandLineImageProvider(shareCommandLineExistingFile(shareManifestString(object, "image"), folder)));
    else if (object.contains(QLatin1String("rtf")))
        builder.attach(shareCommandLineRichTextProvider(shareCommandLineExistingFile(shareManifestString(object, "rtf"), folder)));
    else
        throw ShareCommandLineError{QStringLiteral("manifest: an attachment holds nothing")};
}

void readShareManifest(ShareItemsBuilder &builder, const QByteArray &json, const QString &folder) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError)
        throw ShareCommandLineError{QStringLiteral("manifest: ") + error.errorString()};
    // A manifest of the wrong shape is a mistake to report, never a share of
    // empty items: either a list of items or an object whose "items" is one.
    const QJsonValue listed = document.isArray() ? QJsonValue(document.array())
                                                 : document.object().value(QLatin1String("items"));
    if (!listed.isArray() && !(document.isObject() && listed.isUndefined()))
        throw ShareCommandLineError{QStringLiteral("manifest: \"items\" must be a list")};
    for (const QJsonValue &value : listed.toArray()) {
        if (!value.isObject())
            throw ShareCommandLineError{QStringLiteral("manifest: an item must be an object")};
        const QJsonObject item = value.toObject();
        builder.startItem();
        if (item.contains(QLatin1String("title")))
            builder.current().setAttributedTitle(platform::AttributedString(shareManifestString(item, "title")));
        if (item.contains(QLatin1String("contentText")))
            builder.current().setAttributedContentText(
                platform::AttributedString(shareManifestString(item, "contentText")));
        const QJsonValue attachments = item.value(QLatin1String("attachments"));
        if (!attachments.isUndefined() && !attachments.isArray())
            throw ShareCommandLineError{QStringLiteral("manifest: \"attachments\" must be a list")};
        for (const QJsonValue &attachment : attachments.toArray()) {
            if (!attachment.isObject())
                throw ShareCommandLineError{QStringLiteral("manifest: an attachment must be an object")};
            shareManifestAttachment(builder, attachment.toObject(), folder);
        }
    }
}

/// Reads at most `limit` bytes and one more, so that a longer input is told
/// from one of exactly the limit.
QByteArray readShareManifestBounded(QFile &input, const QString &name) {
    const QByteArray bytes = input.read(ShareCommandLine::maximumManifestSize + 1);
    if (bytes.size() > ShareCommandLine::maximumManifestSize)
        throw ShareCommandLineError{QStringLiteral("the manifest %1 is larger than %2 MiB")
                                        .arg(name)
                                        .arg(ShareCommandLine::maximumManifestSize / (1024 * 1024))};
    return bytes;
}

QByteArray readShareManifestFile(const QString &path, QString &folder) {
    if (path == QLatin1String("-")) {
        QFile input;
        if (!input.open(stdin, QIODevice::ReadOnly))
            throw ShareCommandLineError{QStringLiteral("cannot read the manifest from standard input")};
        folder = QDir::currentPath();
        return readShareManifestBounded(input, QStringLiteral("on standard input"));
    }
    // Opened without waiting and checked on the open file itself: a FIFO
    // would block the program before its window appears, and a device such
    // as /dev/zero never ends.
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
        throw ShareCommandLineError{QStringLiteral("cannot read the manifest ") + path + QStringLiteral(": ") +
                                    QString::fromLocal8Bit(std::strerror(errno))};
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(descriptor);
        throw ShareCommandLineError{QStringLiteral("the manifest ") + path +
                                    QStringLiteral(" is not a regular file (give a file, or - for standard input)")};
    }
    QFile file;
    if (!file.open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(descriptor);
        throw ShareCommandLineError{QStringLiteral("cannot read the manifest ") + path};
    }
    folder = QFileInfo(path).absolutePath();
    return readShareManifestBounded(file, path);
}

/// A bare argument: a link, or a local file given by path or file URL.
void shareBareArgument(ShareItemsBuilder &builder, const QString &argument) {
    builder.startItem();
    const QUrl url(argument, QUrl::StrictMode);
    if (url.isValid() && url.scheme().size() > 1 && !url.isLocalFile()) {
        builder.attachURL(url);
        return;
    }
    const QString path = url.isLocalFile() ? url.toLocalFile() : argument;
    builder.attachFile(shareCommandLineExistingFile(path, QDir::currentPath()));
    builder.clearLastFile();
}

} // namespace

ShareCommandLine::Result ShareCommandLine::parse(const QStringList &arguments) {
    ShareItemsBuilder builder;
    try {
        for (qsizetype index = 0; index < arguments.size(); ++index) {
            const QString &argument = arguments.at(index);
            const auto value = [&]() -> QString {
                if (index + 1 >= arguments.size())
                    throw ShareCommandLineError{argument + QStringLiteral(" needs a value")};
                return arguments.at(++index);
            };
            if (argument == QLatin1String("--help") || argument == QLatin1String("-h"))
                return Help{};
            if (argument == QLatin1String("--item"))
                builder.startItem();
            else if (argument == QLatin1String("--title"))
                builder.current().setAttributedTitle(platform::AttributedString(value()));
            else if (argument == QLatin1String("--content-text"))
                builder.current().setAttributedContentText(platform::AttributedString(value()));
            else if (argument == QLatin1String("--text"))
                builder.attach(shareCommandLineTextProvider(value()));
            else if (argument == QLatin1String("--url"))
                builder.attachURL(shareCommandLineLink(value()));
            else if (argument == QLatin1String("--url-label"))
                builder.labelLastURL(value());
            else if (argument == QLatin1String("--file"))
                builder.attachFile(shareCommandLineExistingFile(value(), QDir::currentPath()));
            else if (argument == QLatin1String("--type"))
                builder.retypeLastFile(value());
            else if (argument == QLatin1String("--image"))
                builder.attach(shareCommandLineImageProvider(shareCommandLineExistingFile(value(), QDir::currentPath())));
            else if (argument == QLatin1String("--rtf"))
                builder.attach(shareCommandLineRichTextProvider(shareCommandLineExistingFile(value(), QDir::currentPath())));
            else if (argument == QLatin1String("--input")) {
                QString folder;
                const QByteArray json = readShareManifestFile(value(), folder);
                readShareManifest(builder, json, folder);
            } else if (argument.startsWith(QLatin1String("--")))
                throw ShareCommandLineError{QStringLiteral("unknown option ") + argument};
            else
                shareBareArgument(builder, argument);
        }
    } catch (const ShareCommandLineError &error) {
        return Failure{error.message};
    }
    return builder.finish();
}

ShareCommandLine::Result ShareCommandLine::parseManifest(const QByteArray &json, const QString &folder) {
    ShareItemsBuilder builder;
    try {
        readShareManifest(builder, json, folder);
    } catch (const ShareCommandLineError &error) {
        return Failure{error.message};
    }
    return builder.finish();
}

QString ShareCommandLine::usage() {
    return QStringLiteral(
        "Usage: OndrixShareExtension [options] [links or files…]\n"
        "Shares items into a note of the Ondrix library.\n\n"
        "  --item                   start a new item\n"
        "  --title TEXT             the item's title\n"
        "  --content-text TEXT      the item's content text\n"
        "  --text TEXT              attach plain text\n"
        "  --url URL [--url-label TEXT]  attach a link\n"
        "  --file PATH [--type UTI] attach a file\n"
        "  --image PATH             attach a picture file\n"
        "  --rtf PATH               attach the formatted text of a rich-text file\n"
        "  --input MANIFEST|-       read items from a JSON manifest\n"
        "  --help                   show this text\n");
}

} // namespace ondrix
