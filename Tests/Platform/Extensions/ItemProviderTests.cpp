/*
 * Registers strings, bytes, URLs, files and load handlers with an ItemProvider and checks what
 * comes back when they are loaded by type identifier or by object class. Loads complete on another
 * thread, so the tests collect each answer in an Awaited, whose lock carries the value, the error
 * and the completing thread over to the waiting test. The loadItem and loadObject helpers wrap
 * this into blocking calls; tests that care about the thread, the number of calls or the life of a
 * file use the provider directly.
 */
#include "Platform/Extensions/ItemProvider.h"

#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>
#include "Platform/Extensions/ItemProviderError.h"
#include "Platform/Dispatch/DispatchTestSupport.h"
#include "Support/TestSupport.h"

using platform::ItemProvider;
using platform::ItemProviderObjectClass;
using platform::ProvidedItem;

namespace {

/// Waits for one completion of a load and keeps what it brought.
template <typename Value>
class Awaited {
public:
    void set(Value value, platform::ErrorPointer error) {
        const std::lock_guard lock(m_mutex);
        m_value = std::move(value);
        m_error = std::move(error);
        m_thread = std::this_thread::get_id();
        ++m_calls;
        // Notifying while the lock is held keeps the waiter from returning, and destroying this
        // object on its stack, before the call on the condition variable is done.
        m_changed.notify_all();
    }
    /// The real-time limit only keeps a broken build from hanging.
    bool wait() {
        std::unique_lock lock(m_mutex);
        // The predicate looks at the call count, so a completion that ran before the wait began is
        // still noticed, and a spurious wake-up is not taken for one.
        return m_changed.wait_for(lock, std::chrono::seconds(20), [&] { return m_calls > 0; });
    }
    Value value() const { const std::lock_guard lock(m_mutex); return m_value; }
    platform::ErrorPointer error() const { const std::lock_guard lock(m_mutex); return m_error; }
    std::thread::id thread() const { const std::lock_guard lock(m_mutex); return m_thread; }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    // Value-initialised, so a load that never completes reads as an empty value instead of an
    // indeterminate one.
    Value m_value{};
    platform::ErrorPointer m_error;
    std::thread::id m_thread;
    int m_calls = 0;
};

ProvidedItem loadItem(ItemProvider &provider, const QString &type, platform::ErrorPointer *error = nullptr) {
    Awaited<ProvidedItem> awaited;
    // The callback refers to a local of this function, which is why the helper waits for it before
    // returning.
    provider.loadItem(type, [&](ProvidedItem item, platform::ErrorPointer failure) { awaited.set(item, failure); });
    EXPECT_TRUE(awaited.wait());
    // Written on success too, so a caller that reuses one variable for several loads does not see
    // the error of an earlier one.
    if (error)
        *error = awaited.error();
    return awaited.value();
}

// Names a class of object instead of a type identifier, leaving it to the provider to choose a
// registered representation and convert it.
ProvidedItem loadObject(ItemProvider &provider, ItemProviderObjectClass objectClass, platform::ErrorPointer *error = nullptr) {
    Awaited<ProvidedItem> awaited;
    provider.loadObject(objectClass, [&](ProvidedItem item, platform::ErrorPointer failure) { awaited.set(item, failure); });
    EXPECT_TRUE(awaited.wait());
    if (error)
        *error = awaited.error();
    return awaited.value();
}

// The sides differ, so the width of 3 checked after a load cannot be mistaken for the height of 2.
QByteArray png() { return platform::Image::filled(3, 2, 0x00FF00).pngData().value_or(QByteArray()); }

} // namespace

TEST(ItemProviderTests, TypesKeepTheirOrderAndConformanceFollowsTheTable) {
    const platform::ItemProviderPtr provider = ItemProvider::create();
    provider->registerString(QStringLiteral("public.utf8-plain-text"), QStringLiteral("a"));
    provider->registerData(QStringLiteral("public.png"), png());
    provider->registerURL(QStringLiteral("public.url"), QUrl(QStringLiteral("https://example.com")));
    provider->registerString(QStringLiteral("public.utf8-plain-text"), QStringLiteral("b"));   // replaces in place
    // Four registrations leave three types: the second string took over the first one's place at
    // the front instead of moving to the end.
    EXPECT_EQ(provider->registeredTypeIdentifiers(),
              QStringList({QStringLiteral("public.utf8-plain-text"), QStringLiteral("public.png"), QStringLiteral("public.url")}));
    EXPECT_TRUE(provider->hasItemConformingToTypeIdentifier(QStringLiteral("public.plain-text")));
    EXPECT_TRUE(provider->hasItemConformingToTypeIdentifier(QStringLiteral("public.image")));
    // Conformance runs one way. A file URL is a kind of URL, but a registered plain URL does not
    // count as a file URL.
    EXPECT_FALSE(provider->hasItemConformingToTypeIdentifier(QStringLiteral("public.file-url")));
    EXPECT_TRUE(provider->canLoadObject(ItemProviderObjectClass::url));
    EXPECT_TRUE(provider->canLoadObject(ItemProviderObjectClass::string));
    EXPECT_TRUE(provider->canLoadObject(ItemProviderObjectClass::image));
    // The type asked for was never registered itself; the request is met by the more specific
    // UTF-8 text that conforms to it, with the value registered last.
    EXPECT_EQ(std::get<QString>(loadItem(*provider, QStringLiteral("public.plain-text"))), QStringLiteral("b"));
}

TEST(ItemProviderTests, LoadsCompleteOnAWorkerThreadNeverTheCallers) {
    const platform::ItemProviderPtr provider = ItemProvider::create();
    provider->registerString(QStringLiteral("public.plain-text"), QStringLiteral("text"));
    Awaited<ProvidedItem> awaited;
    provider->loadItem(QStringLiteral("public.plain-text"),
                       [&](ProvidedItem item, platform::ErrorPointer error) { awaited.set(item, error); });
    ASSERT_TRUE(awaited.wait());
    // The id was recorded inside set, which runs on whichever thread called the completion.
    EXPECT_NE(awaited.thread(), std::this_thread::get_id());
}

TEST(ItemProviderTests, AMissingTypeIsUnavailable) {
    const platform::ItemProviderPtr provider = ItemProvider::create();
    platform::ErrorPointer error;
    EXPECT_TRUE(std::holds_alternative<std::monostate>(loadItem(*provider, QStringLiteral("public.png"), &error)));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), int(platform::ItemProviderError::Case::itemUnavailable));
    EXPECT_FALSE(provider->canLoadObject(ItemProviderObjectClass::image));
}

TEST(ItemProviderTests, ObjectsAreReadFromTheRepresentationsTheirClassAccepts) {
    const platform::ItemProviderPtr provider = ItemProvider::create();
    // The last two bytes are the UTF-8 form of one letter, so these five bytes must decode to four
    // characters.
    provider->registerData(QStringLiteral("public.utf8-plain-text"), QByteArray("caf\xC3\xA9"));
    provider->registerData(QStringLiteral("public.png"), png());
    provider->registerString(QStringLiteral("public.url"), QStringLiteral("https://example.com/a%20b"));
    EXPECT_EQ(std::get<QString>(loadObject(*provider, ItemProviderObjectClass::string)), QStringLiteral("café"));
    EXPECT_EQ(std::get<platform::Image>(loadObject(*provider, ItemProviderObjectClass::image)).width(), 3);
    EXPECT_EQ(std::get<QUrl>(loadObject(*provider, ItemProviderObjectClass::url)),
              QUrl(QStringLiteral("https://example.com/a%20b")));

    // Bytes that are no image fail with the unexpected-kind error.
    const platform::ItemProviderPtr broken = ItemProvider::create();
    broken->registerData(QStringLiteral("public.jpeg"), QByteArray("not a picture"));
    // The bytes FF and FE never occur in valid UTF-8, so decoding has to fail instead of yielding
    // replacement characters.
    broken->registerData(QStringLiteral("public.plain-text"), QByteArray("\xFF\xFE\xFD"));
    platform::ErrorPointer error;
    EXPECT_TRUE(std::holds_alternative<std::monostate>(loadObject(*broken, ItemProviderObjectClass::image, &error)));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain(), QStringLiteral("NSItemProviderErrorDomain"));
    EXPECT_EQ(error->code(), -1100);
    // The helper overwrites the error each time, so the check below sees this load's failure and
    // not the one left by the image.
    EXPECT_TRUE(std::holds_alternative<std::monostate>(loadObject(*broken, ItemProviderObjectClass::string, &error)));
    EXPECT_TRUE(error);
}

TEST(ItemProviderTests, AFileProviderOffersTheFileAndItsURL) {
    testsupport::ScratchFolder folder;
    const QString path = folder.filePath(QStringLiteral("Report.pdf"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("%PDF-1.4 fake");
    // Closing flushes the buffered bytes to disk, so the provider finds the complete file.
    file.close();
    const platform::ItemProviderPtr provider = ItemProvider::withContentsOf(QUrl::fromLocalFile(path));
    EXPECT_EQ(provider->registeredTypeIdentifiers(),
              QStringList({QStringLiteral("com.adobe.pdf"), QStringLiteral("public.file-url")}));
    EXPECT_EQ(provider->suggestedName(), QStringLiteral("Report.pdf"));
    // For a file provider, loading the item gives the file's URL and not its contents; the bytes
    // are asked for separately below.
    EXPECT_EQ(std::get<QUrl>(loadItem(*provider, QStringLiteral("com.adobe.pdf"))), QUrl::fromLocalFile(path));
    EXPECT_EQ(std::get<QUrl>(loadObject(*provider, ItemProviderObjectClass::url)), QUrl::fromLocalFile(path));

    Awaited<std::optional<QByteArray>> data;
    // The general type public.data is not in the registered list; the PDF type conforms to it and
    // supplies the bytes.
    provider->loadDataRepresentation(QStringLiteral("public.data"),
                                     [&](std::optional<QByteArray> bytes, platform::ErrorPointer error) { data.set(bytes, error); });
    ASSERT_TRUE(data.wait());
    EXPECT_EQ(data.value(), QByteArray("%PDF-1.4 fake"));
}

TEST(ItemProviderTests, AFileRepresentationOfDataLivesOnlyDuringTheCompletion) {
    const platform::ItemProviderPtr provider = ItemProvider::create();
    provider->registerData(QStringLiteral("public.png"), png());
    // A suggested name may hold path separators. Both slashes must become underscores, giving
    // ".._.._escape", so the name cannot lead out of the folder the file is written to.
    provider->setSuggestedName(QStringLiteral("../../escape"));
    Awaited<std::optional<QUrl>> awaited;
    QByteArray readInside;
    provider->loadFileRepresentation(QStringLiteral("public.png"), [&](std::optional<QUrl> url, platform::ErrorPointer error) {
        if (url) {
            // The file has to be read in here, as it is removed once the completion returns.
            QFile file(url->toLocalFile());
            if (file.open(QIODevice::ReadOnly))
                readInside = file.readAll();
        }
        // This comes last because it wakes the test: the bytes read above are then complete, and
        // the lock inside makes them visible to the test's thread.
        awaited.set(url, error);
    });
    ASSERT_TRUE(awaited.wait());
    ASSERT_TRUE(awaited.value());
    EXPECT_EQ(readInside, png());
    // The outside name stays one component inside the private folder.
    const QFileInfo info(awaited.value()->toLocalFile());
    EXPECT_EQ(info.fileName(), QStringLiteral(".._.._escape"));
    // The file must sit in a folder of its own, not directly in the shared temporary one.
    EXPECT_NE(QDir(info.absolutePath()), QDir::temp());
    // The completion has returned once `set` ran; the file goes right after.
    EXPECT_TRUE(testsupport::eventually([&] { return !QFileInfo::exists(info.filePath()); }));
}

TEST(ItemProviderTests, ALoadHandlerCompletesOnceWhateverItDoes) {
    const platform::ItemProviderPtr provider = ItemProvider::create();
    provider->registerItem(QStringLiteral("public.plain-text"), [](const ItemProvider::ItemCompletion &completion) {
        completion(QStringLiteral("first"), nullptr);
        completion(QStringLiteral("second"), nullptr);
    });
    // Atomic because it is raised on the completing thread and read on the test's. It counts what
    // reaches the caller, not how often the handler answers.
    std::atomic_int calls = 0;
    Awaited<ProvidedItem> awaited;
    provider->loadItem(QStringLiteral("public.plain-text"), [&](ProvidedItem item, platform::ErrorPointer error) {
        ++calls;
        awaited.set(item, error);
    });
    ASSERT_TRUE(awaited.wait());
    // Had the second answer come through, set would have replaced the value, so "first" shows that
    // later answers are dropped.
    EXPECT_EQ(std::get<QString>(awaited.value()), QStringLiteral("first"));
    EXPECT_EQ(calls.load(), 1);
}
