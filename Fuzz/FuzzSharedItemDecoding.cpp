// Shared items from arbitrary bytes: the bytes are offered under one type
// identifier the first byte picks (so the runs cover every type the decoders
// know) and, in a second provider, under all of them at once, and run through
// every decoder. Each run must complete
// exactly once with at most one item per provider, and the items must turn
// into a summary and note text.
#include <QByteArray>
#include <QStringList>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>
#include "NSItemProvider/AttributedStringDecoder.h"
#include "NSItemProvider/DataDecoder.h"
#include "NSItemProvider/DecodedItem.h"
#include "NSItemProvider/DecodedItemTextServices.h"
#include "NSItemProvider/ImageDecoder.h"
#include "NSItemProvider/ImageFormat.h"
#include "NSItemProvider/NSExtensionItemDecoder.h"
#include "NSItemProvider/NSItemProviderDecodeSession.h"
#include "NSItemProvider/PlainStringDecoder.h"
#include "NSItemProvider/SectionDecoder.h"
#include "NSItemProvider/URLDecoder.h"
#include "Platform/Images/ImageReading.h"
#include "Platform/TextStyles/RichTextReader.h"
#include "Platform/TypeIdentifiers/TypeIdentifierRegistry.h"

namespace {

[[noreturn]] void failure(const char *what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

const QStringList &everyType() {
    static const QStringList types = [] {
        QStringList list = platform::imageTypes();
        list += {QStringLiteral("com.apple.uikit.attributedstring"), QStringLiteral("com.apple.rtfd"),
                 QStringLiteral("com.apple.flat-rtfd"),              QStringLiteral("public.rtf"),
                 QStringLiteral("public.utf8-plain-text"),           QStringLiteral("public.plain-text"),
                 QStringLiteral("public.text"),                      QStringLiteral("public.html"),
                 QStringLiteral("public.url"),                       QStringLiteral("public.file-url"),
                 QStringLiteral("public.url-name"),                  QStringLiteral("public.image"),
                 QStringLiteral("public.data"),                      QStringLiteral("public.item"),
                 QStringLiteral("com.adobe.pdf"),                    QStringLiteral("com.tarvelo.ondrix.sectiontext"),
                 QStringLiteral("com.example.undeclared")};
        return list;
    }();
    return types;
}

const QList<ondrix::NSItemProviderDecoderPtr> &everyDecoder() {
    static const QList<ondrix::NSItemProviderDecoderPtr> decoders = {
        std::make_shared<ondrix::ImageDecoder>(),     std::make_shared<ondrix::SectionDecoder>(),
        std::make_shared<ondrix::AttributedStringDecoder>(), std::make_shared<ondrix::URLDecoder>(),
        std::make_shared<ondrix::PlainStringDecoder>(), std::make_shared<ondrix::DataDecoder>()};
    return decoders;
}

/// Links to local files would let the input read whatever the machine has;
/// those inputs are not offered under the link types.
bool namesLocalFile(const QByteArray &bytes) { return bytes.toLower().contains("file:"); }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0)
        return 0;
    const QString chosenType = everyType().at(data[0] % everyType().size());
    const QByteArray bytes(reinterpret_cast<const char *>(data) + 1, qsizetype(size) - 1);
    (void)ondrix::imageFormat(bytes);
    (void)platform::plainTextOfRichTextDocument(bytes);

    const platform::TypeIdentifierRegistry &registry = platform::TypeIdentifierRegistry::shared();
    const bool localFile = namesLocalFile(bytes);
    QList<platform::ItemProviderPtr> providers;
    platform::ItemProviderPtr everything = platform::ItemProvider::create();
    for (const QString &type : everyType()) {
        if (localFile && registry.conforms(type, QStringLiteral("public.url")))
            continue;
        everything->registerData(type, bytes);
        if (type == chosenType) {
            platform::ItemProviderPtr provider = platform::ItemProvider::create();
            provider->registerData(type, bytes);
            providers.append(provider);
        }
    }
    everything->setSuggestedName(QString::fromUtf8(bytes.left(64)));
    providers.append(std::move(everything));

    static const platform::DispatchQueuePtr queue = platform::DispatchQueue::create(QStringLiteral("fuzz.results"));
    std::mutex mutex;
    std::condition_variable completed;
    int completions = 0;
    QList<ondrix::DecodedNSItemPtr> items;
    auto decoder = ondrix::NSExtensionItemDecoder::create(providers, everyDecoder(), queue,
                                                          [&](const QList<ondrix::DecodedNSItemPtr> &decoded) {
                                                              const std::lock_guard lock(mutex);
                                                              ++completions;
                                                              items = decoded;
                                                              completed.notify_all();
                                                          });
    // Weak references to everything the run made: the run is over only when
    // the decoding has let go of all of it (libFuzzer counts what one input
    // allocates against what it frees, and reruns every input that looks
    // like it leaked under a full leak scan).
    QList<std::weak_ptr<const void>> made;
    for (const platform::ItemProviderPtr &provider : providers)
        made.append(provider);
    for (const ondrix::NSItemProviderDecodeSessionPtr &session : decoder->sessions())
        made.append(session);
    made.append(decoder);
    decoder->run();
    decoder.reset();
    {
        std::unique_lock lock(mutex);
        if (!completed.wait_for(lock, std::chrono::seconds(30), [&] { return completions > 0; }))
            failure("the item decoder never completed");
    }
    // Whatever was still queued behind the completion has run now.
    queue->sync([] {});
    {
        const std::lock_guard lock(mutex);
        if (completions != 1)
            failure("the item decoder completed more than once");
        if (items.size() > providers.size())
            failure("more items than providers");
    }

    providers.clear();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (const std::weak_ptr<const void> &object : made) {
        while (!object.expired()) {
            if (std::chrono::steady_clock::now() > deadline)
                failure("a provider, session or item decoder outlived the decoding");
            std::this_thread::yield();
        }
    }

    const ondrix::DecodedItem item(std::nullopt, std::nullopt, items);
    (void)item.category();
    (void)item.description();
    const ondrix::RecordDecodedItemTextServices services;
    (void)item.attributedString(services, nullptr);
    return 0;
}
