/*
 * Offers one shared item in several typed forms and delivers the form asked for as a plain item,
 * an object, bytes or a file. Registrations collect in State under its mutex, in an order that
 * also ranks them. A load copies the matching representation under the lock, releases it and
 * continues on a worker queue, so it needs the provider no longer. loadDataRepresentation and
 * loadFileRepresentation build on loadItem, loadObject on load, and each converts the loaded item
 * afterwards.
 */
#include "Platform/Extensions/ItemProvider.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <atomic>
#include <mutex>
#include <vector>
#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Extensions/ItemProviderError.h"
#include "Platform/Images/ImageReading.h"
#include "Platform/TypeIdentifiers/TypeIdentifierRegistry.h"

namespace platform {

namespace {

const QString fileURLType = QStringLiteral("public.file-url");
const QString urlType = QStringLiteral("public.url");
const QString plainTextType = QStringLiteral("public.plain-text");

// A type of its own, so that the Payload variant can tell a path from a registered string.
struct FilePath {
    QString path;
};

using Payload = std::variant<QByteArray, FilePath, QString, QUrl, Image, ItemProvider::ItemLoadHandler>;

bool conforms(const QString &type, const QString &to) { return TypeIdentifierRegistry::shared().conforms(type, to); }

ErrorPointer error(ItemProviderError::Case errorCase, const QString &detail = {}) {
    return std::make_shared<ItemProviderError>(errorCase, detail);
}

// Fails on malformed input instead of putting replacement characters in the text: the bytes C3 28
// give no value. Stateless makes a sequence cut off at the end an error too, rather than one
// waiting for more input.
std::optional<QString> strictUtf8(const QByteArray &bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

/// Only regular files are read: a path to a device or a pipe could read forever.
std::optional<QByteArray> readFile(const QString &path) {
    // A missing path fails here as well, and a symbolic link counts as what it points to.
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

// PNG serves every type outside the three below, including a general one such as "public.image". A
// failed encoding gives empty bytes, which dataFrom turns into an error.
QByteArray encodedImage(const Image &image, const QString &typeIdentifier) {
    const char *format = "PNG";
    if (conforms(typeIdentifier, QStringLiteral("public.jpeg")))
        format = "JPEG";
    else if (conforms(typeIdentifier, QStringLiteral("public.tiff")))
        format = "TIFF";
    else if (conforms(typeIdentifier, QStringLiteral("com.microsoft.bmp")))
        format = "BMP";
    return image.encoded(format).value_or(QByteArray());
}

/// One file name component made from outside text: no separators, no NUL,
/// never "." or "..".
QString safeFileName(const QString &name) {
    // "a/b" becomes "a_b". For "." and ".." the result is empty, which loadFileRepresentation
    // treats like a missing name; used as they are, they would name a folder.
    QString safe = name;
    safe.replace(u'/', u'_');
    safe.replace(QChar(u'\0'), u'_');
    if (safe == QLatin1String(".") || safe == QLatin1String(".."))
        return {};
    return safe;
}

/// Calls a completion at most once, whatever a load handler does.
ItemProvider::ItemCompletion once(ItemProvider::ItemCompletion completion) {
    // The flag is shared because a std::function can be copied, and all copies must count as one.
    // The atomic exchange lets a single caller through even when two threads answer together.
    auto called = std::make_shared<std::atomic_bool>(false);
    return [called, completion = std::move(completion)](ProvidedItem item, ErrorPointer failure) {
        if (!called->exchange(true))
            completion(std::move(item), std::move(failure));
    };
}

void onWorker(std::function<void()> work) {
    DispatchQueue::global(QualityOfService::userInitiated)->async(std::move(work));
}

} // namespace

struct ItemProvider::Representation {
    QString typeIdentifier;
    Payload payload;
};

// The mutex guards both the list and the name. No two representations have the same type
// identifier, which add ensures.
struct ItemProvider::State {
    mutable std::mutex mutex;
    std::vector<Representation> representations;
    std::optional<QString> suggestedName;

    void add(Representation representation) {
        const std::lock_guard lock(mutex);
        // A type registered again is replaced in its old place and so keeps its rank: A, B, then a
        // new A gives new A, B.
        for (Representation &existing : representations) {
            if (existing.typeIdentifier == representation.typeIdentifier) {
                existing = std::move(representation);
                return;
            }
        }
        representations.push_back(std::move(representation));
    }
};

ItemProvider::ItemProvider() : d(std::make_unique<State>()) {}
// Defaulted here, where State is complete, as the pointer to it requires.
ItemProvider::~ItemProvider() = default;

ItemProviderPtr ItemProvider::create() { return ItemProviderPtr(new ItemProvider()); }

// Offers the file's contents first and its URL second. For "photo.jpg" that is the type the
// registry gives for "jpg", then "public.file-url", with "photo.jpg" as the suggested name. An
// unknown extension falls back to "public.data".
ItemProviderPtr ItemProvider::withContentsOf(const QUrl &fileURL) {
    ItemProviderPtr provider = create();
    const QFileInfo info(fileURL.toLocalFile());
    const QString type =
        TypeIdentifierRegistry::shared().typeIdentifierForFilenameExtension(info.suffix()).value_or(
            QStringLiteral("public.data"));
    provider->registerFile(type, info.filePath());
    provider->registerURL(fileURLType, fileURL);
    if (!info.fileName().isEmpty())
        provider->setSuggestedName(info.fileName());
    return provider;
}

void ItemProvider::registerData(const QString &typeIdentifier, const QByteArray &data) {
    d->add({typeIdentifier, data});
}
// Only the path is kept; the file must still be there when a load reads it.
void ItemProvider::registerFile(const QString &typeIdentifier, const QString &path) {
    d->add({typeIdentifier, FilePath{path}});
}
void ItemProvider::registerString(const QString &typeIdentifier, const QString &string) {
    d->add({typeIdentifier, string});
}
void ItemProvider::registerURL(const QString &typeIdentifier, const QUrl &url) { d->add({typeIdentifier, url}); }
void ItemProvider::registerImage(const QString &typeIdentifier, const Image &image) {
    d->add({typeIdentifier, image});
}
// The handler runs on a worker at each load that picks this type, so it can be called more than
// once.
void ItemProvider::registerItem(const QString &typeIdentifier, ItemLoadHandler loadHandler) {
    d->add({typeIdentifier, std::move(loadHandler)});
}

QStringList ItemProvider::registeredTypeIdentifiers() const {
    const std::lock_guard lock(d->mutex);
    QStringList types;
    for (const Representation &representation : d->representations)
        types.append(representation.typeIdentifier);
    return types;
}

// Conformance goes one way: a registered JPEG satisfies a request for any image, but a registered
// general image does not satisfy one for JPEG.
bool ItemProvider::hasItemConformingToTypeIdentifier(const QString &typeIdentifier) const {
    const std::lock_guard lock(d->mutex);
    for (const Representation &representation : d->representations) {
        if (conforms(representation.typeIdentifier, typeIdentifier))
            return true;
    }
    return false;
}

std::optional<QString> ItemProvider::suggestedName() const {
    const std::lock_guard lock(d->mutex);
    return d->suggestedName;
}

void ItemProvider::setSuggestedName(const std::optional<QString> &suggestedName) {
    const std::lock_guard lock(d->mutex);
    d->suggestedName = suggestedName;
}

// Takes no lock itself, because both getters take it and the mutex is not recursive. A provider
// with one type and a name reads: ItemProvider {types = ("public.url"), suggestedName = Page}.
QString ItemProvider::description() const {
    QStringList quoted;
    for (const QString &type : registeredTypeIdentifiers())
        quoted.append(u'"' + type + u'"');
    QString text = QStringLiteral("ItemProvider {types = (") + quoted.join(QStringLiteral(", ")) + u')';
    if (const std::optional<QString> name = suggestedName())
        text += QStringLiteral(", suggestedName = ") + *name;
    return text + u'}';
}

// An exact match wins over a merely conforming one registered earlier: with
// "public.utf8-plain-text" before "public.plain-text", asking for the latter returns the second.
// The result is a copy, usable after the lock is released.
std::optional<ItemProvider::Representation> ItemProvider::representation(const QString &typeIdentifier) const {
    const std::lock_guard lock(d->mutex);
    for (const Representation &representation : d->representations) {
        if (representation.typeIdentifier == typeIdentifier)
            return representation;
    }
    // With no exact match, the earliest registered conforming type is taken.
    for (const Representation &representation : d->representations) {
        if (conforms(representation.typeIdentifier, typeIdentifier))
            return representation;
    }
    return std::nullopt;
}

// Captures the payload and not `this`, so the provider may be gone before the work runs.
void ItemProvider::load(const Representation &representation, ItemCompletion completion) const {
    onWorker([payload = representation.payload, completion = once(std::move(completion))]() mutable {
        // A path is passed on as a file URL without checking that the file exists; the converters
        // do that. A load handler gets its own copy of the completion and may keep it to answer
        // later from another thread. An empty handler is answered with an error, since calling it
        // would throw.
        std::visit(
            [&](auto &value) {
                using T = std::decay_t<decltype(value)>;
                if constexpr (std::is_same_v<T, FilePath>)
                    completion(QUrl::fromLocalFile(value.path), nullptr);
                else if constexpr (std::is_same_v<T, ItemLoadHandler>)
                    value ? value(completion) : completion(std::monostate(), error(ItemProviderError::Case::unknown));
                else
                    completion(value, nullptr);
            },
            payload);
    });
}

void ItemProvider::loadItem(const QString &typeIdentifier, ItemCompletion completion) {
    const std::optional<Representation> found = representation(typeIdentifier);
    if (!found) {
        // The failure also goes through the queue, so the caller's completion does not run inside
        // this call.
        onWorker([completion = std::move(completion), typeIdentifier] {
            completion(std::monostate(), error(ItemProviderError::Case::itemUnavailable, typeIdentifier));
        });
        return;
    }
    load(*found, std::move(completion));
}

namespace {

/// Whether a representation of this type can be read as an object of the class.
bool accepts(ItemProviderObjectClass objectClass, const QString &type) {
    // Looks at the type alone; whether the contents really fit shows only in objectFrom.
    switch (objectClass) {
    case ItemProviderObjectClass::url:
        return conforms(type, urlType);
    case ItemProviderObjectClass::string:
        return conforms(type, plainTextType);
    case ItemProviderObjectClass::image:
        for (const QString &imageType : imageTypes()) {
            if (conforms(type, imageType))
                return true;
        }
        return false;
    }
    // Reached only by a value outside the enumeration.
    return false;
}

/// The object of the class read from a loaded item, or the error that says why not.
std::pair<ProvidedItem, ErrorPointer> objectFrom(ItemProviderObjectClass objectClass, const ProvidedItem &item) {
    // Shared by all classes: the item loaded, but its contents cannot be read as the class asked
    // for.
    const auto unexpected = [] {
        return std::pair<ProvidedItem, ErrorPointer>(std::monostate(),
                                                     error(ItemProviderError::Case::unexpectedValueClass));
    };
    switch (objectClass) {
    case ItemProviderObjectClass::url: {
        QString text;
        // A ready-made URL needs no scheme, unlike the text handled below.
        if (const QUrl *url = std::get_if<QUrl>(&item)) {
            if (url->isValid() && !url->isEmpty())
                return {*url, nullptr};
            return unexpected();
        }
        if (const QString *string = std::get_if<QString>(&item))
            text = *string;
        else if (const QByteArray *bytes = std::get_if<QByteArray>(&item))
            text = strictUtf8(*bytes).value_or(QString());
        // Trimming drops a line end around the link, and strict mode refuses malformed text
        // instead of repairing it. The scheme is required because a plain word like "hello" is
        // also a valid relative URL. Bytes that are not UTF-8 leave the text empty, which is
        // refused as well.
        const QUrl url(text.trimmed(), QUrl::StrictMode);
        if (url.isValid() && !url.scheme().isEmpty())
            return {url, nullptr};
        return unexpected();
    }
    case ItemProviderObjectClass::string: {
        if (const QString *string = std::get_if<QString>(&item))
            return {*string, nullptr};
        // A local file URL yields the text in the file. Any other URL leaves `bytes` unset and
        // ends as an unexpected value, not as the link's text.
        std::optional<QByteArray> bytes;
        if (const QByteArray *data = std::get_if<QByteArray>(&item))
            bytes = *data;
        else if (const QUrl *url = std::get_if<QUrl>(&item); url && url->isLocalFile())
            bytes = readFile(url->toLocalFile());
        if (bytes) {
            if (std::optional<QString> text = strictUtf8(*bytes))
                return {*text, nullptr};
        }
        return unexpected();
    }
    case ItemProviderObjectClass::image: {
        // Stays unset for a null image, undecodable data or a URL that is not local, so all of
        // these end in the same error.
        std::optional<Image> image;
        if (const Image *value = std::get_if<Image>(&item))
            image = value->isNull() ? std::nullopt : std::optional<Image>(*value);
        else if (const QByteArray *data = std::get_if<QByteArray>(&item))
            image = imageWithData(*data);
        else if (const QUrl *url = std::get_if<QUrl>(&item); url && url->isLocalFile())
            image = imageWithContentsOfFile(url->toLocalFile());
        if (image)
            return {*image, nullptr};
        return unexpected();
    }
    }
    return unexpected();
}

} // namespace

// True promises only a fitting type; loadObject can still fail once the contents are read.
bool ItemProvider::canLoadObject(ItemProviderObjectClass objectClass) const {
    const std::lock_guard lock(d->mutex);
    for (const Representation &representation : d->representations) {
        if (accepts(objectClass, representation.typeIdentifier))
            return true;
    }
    return false;
}

// Takes the first accepted type in order of registration. If its contents do not convert, later
// representations are not tried.
void ItemProvider::loadObject(ItemProviderObjectClass objectClass, ItemCompletion completion) {
    std::optional<Representation> found;
    {
        // The lock ends with this block, before any loading starts.
        const std::lock_guard lock(d->mutex);
        for (const Representation &representation : d->representations) {
            if (accepts(objectClass, representation.typeIdentifier)) {
                found = representation;
                break;
            }
        }
    }
    if (!found) {
        onWorker([completion = std::move(completion)] {
            completion(std::monostate(), error(ItemProviderError::Case::itemUnavailable));
        });
        return;
    }
    // The conversion runs on whichever thread delivers the item, which for a load handler can be
    // one of its own.
    load(*found, [objectClass, completion = std::move(completion)](ProvidedItem item, ErrorPointer failure) {
        if (failure) {
            completion(std::monostate(), std::move(failure));
            return;
        }
        auto [object, objectError] = objectFrom(objectClass, item);
        completion(std::move(object), std::move(objectError));
    });
}

namespace {

/// The bytes of a loaded item of the given type, or the error that says why not.
std::pair<std::optional<QByteArray>, ErrorPointer> dataFrom(const ProvidedItem &item, const QString &typeIdentifier) {
    // Bytes are passed on unchanged, whatever type was asked for.
    if (const QByteArray *bytes = std::get_if<QByteArray>(&item))
        return {*bytes, nullptr};
    if (const QString *string = std::get_if<QString>(&item))
        return {string->toUtf8(), nullptr};
    if (const Image *image = std::get_if<Image>(&item)) {
        QByteArray bytes = image->isNull() ? QByteArray() : encodedImage(*image, typeIdentifier);
        // Covers both a null image and one that could not be encoded.
        if (bytes.isEmpty())
            return {std::nullopt, error(ItemProviderError::Case::unavailableCoercion)};
        return {bytes, nullptr};
    }
    // A local file asked for as "public.file-url" gives the URL as text; asked for as plain text
    // it gives the file's bytes. A URL that is not local always gives its text.
    if (const QUrl *url = std::get_if<QUrl>(&item)) {
        // A link type hands over the link; any other type names its file.
        if (conforms(typeIdentifier, urlType) || !url->isLocalFile())
            return {url->toString(QUrl::FullyEncoded).toUtf8(), nullptr};
        if (std::optional<QByteArray> bytes = readFile(url->toLocalFile()))
            return {bytes, nullptr};
        return {std::nullopt, error(ItemProviderError::Case::itemUnavailable, url->toLocalFile())};
    }
    // Left for an item that holds no value although no error was reported.
    return {std::nullopt, error(ItemProviderError::Case::itemUnavailable)};
}

} // namespace

// The type asked for, not the registered one, decides an image's encoding: an image registered as
// JPEG but requested as "public.image" arrives as PNG.
void ItemProvider::loadDataRepresentation(const QString &typeIdentifier, DataCompletion completion) {
    loadItem(typeIdentifier, [typeIdentifier, completion = std::move(completion)](ProvidedItem item, ErrorPointer failure) {
        if (failure) {
            completion(std::nullopt, std::move(failure));
            return;
        }
        auto [data, dataError] = dataFrom(item, typeIdentifier);
        completion(std::move(data), std::move(dataError));
    });
}

void ItemProvider::loadFileRepresentation(const QString &typeIdentifier, FileCompletion completion) {
    // Read now, because the callback does not hold the provider.
    const std::optional<QString> name = suggestedName();
    loadItem(typeIdentifier, [typeIdentifier, name, completion = std::move(completion)](ProvidedItem item,
                                                                                       ErrorPointer failure) {
        if (failure) {
            completion(std::nullopt, std::move(failure));
            return;
        }
        // An existing file is handed over under its own path, not as a copy, so the receiver must
        // not treat it as its own to change. For a link type this is skipped, and the link's text
        // is written to a new file.
        if (const QUrl *url = std::get_if<QUrl>(&item); url && url->isLocalFile() && !conforms(typeIdentifier, urlType)) {
            const QFileInfo info(url->toLocalFile());
            if (info.isFile())
                completion(*url, nullptr);
            else
                completion(std::nullopt, error(ItemProviderError::Case::itemUnavailable, info.filePath()));
            return;
        }
        auto [data, dataError] = dataFrom(item, typeIdentifier);
        if (!data) {
            completion(std::nullopt, std::move(dataError));
            return;
        }
        // The caller gets a file of its own in a folder only this user can
        // read, named after the suggested name; without one only the
        // extension names it.
        QTemporaryDir folder;
        if (!folder.isValid()) {
            completion(std::nullopt, error(ItemProviderError::Case::unknown, folder.errorString()));
            return;
        }
        const QString extension =
            TypeIdentifierRegistry::shared().preferredFilenameExtension(typeIdentifier).value_or(QString());
        QString fileName = safeFileName(name.value_or(QString()));
        // With the extension "pdf", "Report" becomes "Report.pdf" and no name gives ".pdf"; with
        // neither the file is "Untitled". A name that already has a suffix keeps it, so
        // "Report.txt" stays as it is.
        if (fileName.isEmpty())
            fileName = extension.isEmpty() ? QStringLiteral("Untitled") : u'.' + extension;
        else if (QFileInfo(fileName).suffix().isEmpty() && !extension.isEmpty())
            fileName += u'.' + extension;
        QFile file(QDir(folder.path()).filePath(fileName));
        // Writing fewer bytes than asked counts as failure, so a truncated file is not handed out.
        if (!file.open(QIODevice::WriteOnly) || file.write(*data) != data->size()) {
            completion(std::nullopt, error(ItemProviderError::Case::unknown, file.errorString()));
            return;
        }
        // Closing flushes the buffered bytes, which the receiver would otherwise miss.
        file.close();
        // The folder removes itself and the file when this callback returns, so the receiver must
        // read, copy or move the file before `completion` returns.
        completion(QUrl::fromLocalFile(file.fileName()), nullptr);
    });
}

} // namespace platform
