#pragma once
#include "OndrixPlatformExport.h"
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>
#include <variant>
#include "Platform/Core/Error.h"
#include "Platform/Images/Image.h"

namespace platform {

class ItemProvider;
using ItemProviderPtr = std::shared_ptr<ItemProvider>;

/// What a load hands over: nothing, bytes, a text, a URL (a file URL for a
/// file representation) or an image.
using ProvidedItem = std::variant<std::monostate, QByteArray, QString, QUrl, Image>;

/// The kinds of object an item provider can be asked for, each read from
/// the representations whose types it accepts: a URL from "public.url" and
/// its kinds, a text from plain text, an image from the image types.
enum class ItemProviderObjectClass { url, string, image };

/// One item shared by another program (or dropped or pasted), offered in
/// one or more representations, each under a uniform type identifier.
///
/// Every load returns at once and calls its completion later on a thread of
/// the worker pool, never on the caller's thread, as a completion of the
/// platform's item providers arrives on a queue of its choosing. A load
/// handler given with `registerItem` may call its completion on any thread.
/// Loads of one provider may run at the same time; registration is meant to
/// be finished before the provider is handed on, but is safe at any time.
class ONDRIX_PLATFORM_EXPORT ItemProvider final : public std::enable_shared_from_this<ItemProvider> {
public:
    using ItemCompletion = std::function<void(ProvidedItem item, ErrorPointer error)>;
    using ItemLoadHandler = std::function<void(ItemCompletion completion)>;
    using DataCompletion = std::function<void(std::optional<QByteArray> data, ErrorPointer error)>;
    /// The file exists only until the completion returns when the provider
    /// had to write it for the caller.
    using FileCompletion = std::function<void(std::optional<QUrl> fileURL, ErrorPointer error)>;

    static ItemProviderPtr create();
    /// A provider for a local file: the file under the type of its extension
    /// ("public.data" when the extension names none) and its file URL under
    /// "public.file-url", with the file's name without extension suggested.
    static ItemProviderPtr withContentsOf(const QUrl &fileURL);

    ~ItemProvider();
    ItemProvider(const ItemProvider &) = delete;
    ItemProvider &operator=(const ItemProvider &) = delete;

    // Representations, in the order they are registered. A type registered
    // again replaces its earlier representation in place.
    void registerData(const QString &typeIdentifier, const QByteArray &data);
    void registerFile(const QString &typeIdentifier, const QString &path);
    void registerString(const QString &typeIdentifier, const QString &string);
    void registerURL(const QString &typeIdentifier, const QUrl &url);
    void registerImage(const QString &typeIdentifier, const Image &image);
    /// A representation made when it is loaded, by a handler that runs on a
    /// worker thread and calls its completion exactly once.
    void registerItem(const QString &typeIdentifier, ItemLoadHandler loadHandler);

    [[nodiscard]] QStringList registeredTypeIdentifiers() const;
    /// Whether one of the registered types conforms to `typeIdentifier`.
    [[nodiscard]] bool hasItemConformingToTypeIdentifier(const QString &typeIdentifier) const;

    [[nodiscard]] std::optional<QString> suggestedName() const;
    void setSuggestedName(const std::optional<QString> &suggestedName);

    /// "ItemProvider {types = (…), suggestedName = …}" for log lines.
    [[nodiscard]] QString description() const;

    [[nodiscard]] bool canLoadObject(ItemProviderObjectClass objectClass) const;
    /// The object (a QUrl, QString or Image in the item) read from the first
    /// representation whose type the class accepts.
    void loadObject(ItemProviderObjectClass objectClass, ItemCompletion completion);
    /// The representation registered exactly under the type, else the first
    /// whose type conforms to it, as it was registered (a file as its file URL).
    void loadItem(const QString &typeIdentifier, ItemCompletion completion);
    /// The representation's bytes: a file read, a text as UTF-8, an image
    /// encoded in the format the type names (PNG when it names none).
    void loadDataRepresentation(const QString &typeIdentifier, DataCompletion completion);
    /// The representation as a file: a registered file itself, anything else
    /// written to a private temporary folder that is removed afterwards.
    void loadFileRepresentation(const QString &typeIdentifier, FileCompletion completion);

private:
    ItemProvider();
    struct Representation;
    struct State;
    std::unique_ptr<State> d;

    [[nodiscard]] std::optional<Representation> representation(const QString &typeIdentifier) const;
    void load(const Representation &representation, ItemCompletion completion) const;
};

} // namespace platform
