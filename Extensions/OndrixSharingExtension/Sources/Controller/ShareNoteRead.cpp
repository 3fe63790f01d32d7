#include "Sources/Controller/ShareNoteRead.h"

#include <utility>
#include "LibraryManager/Components/BucketManager/Store.h"
#include "Models/Document.h"
#include "Models/Section.h"
#include "OrvexFoundation/Logging/Logger.h"

namespace ondrix {

namespace {

std::mutex &shareNoteReadHookMutex() {
    static std::mutex mutex;
    return mutex;
}

struct ShareNoteReadHooks {
    std::function<void()> before;
    std::function<void()> after;
};

ShareNoteReadHooks &shareNoteReadHooks() {
    static ShareNoteReadHooks hooks;
    return hooks;
}

} // namespace

ShareNoteRead::ShareNoteRead(QList<Candidate> candidates, std::optional<Device> device)
    : m_candidates(std::move(candidates)), m_device(std::move(device)) {}

ShareNoteRead::~ShareNoteRead() = default;

void ShareNoteRead::setReadHooks(std::function<void()> before, std::function<void()> after) {
    const std::lock_guard lock(shareNoteReadHookMutex());
    shareNoteReadHooks() = {std::move(before), std::move(after)};
}

void ShareNoteRead::run() {
    ShareNoteReadHooks hooks;
    {
        const std::lock_guard lock(shareNoteReadHookMutex());
        hooks = shareNoteReadHooks();
    }
    if (hooks.before)
        hooks.before();
    std::optional<Destination> found;
    for (const Candidate &candidate : std::as_const(m_candidates)) {
        if (m_cancelRequested.load())
            break;
        found = read(candidate);
        if (found)
            break;
    }
    // Before the read counts as finished: whoever waits for it knows the
    // hook is done with too.
    if (hooks.after)
        hooks.after();
    {
        const std::lock_guard lock(m_mutex);
        m_destination = std::move(found);
        m_finished.store(true);
    }
    m_finishedCondition.notify_all();
}

std::optional<Destination> ShareNoteRead::read(const Candidate &candidate) const {
    std::optional<Destination> result;
    try {
        // A store object of this thread's own: its connection is opened
        // here and closed here.
        Store store(candidate.storeLocation, m_device);
        try {
            const std::optional<Section> note = store.fetchSection(candidate.noteIdentifier);
            if (note && !note->markedDeleted() && !note->isHidden())
                if (const std::optional<Document> document = store.fetchDocument(); document && !document->isHidden()) {
                    Section bound = *note;
                    bound.setParagraphs(store.fetchParagraphs(*note));
                    bound.setStoreIdentifier(candidate.storeIdentifier);
                    result = Destination(*document, bound);
                }
        } catch (const std::exception &error) {
            orvex::Log().error([&] {
                return QStringLiteral("Failed to read the reopened note: ") + QString::fromUtf8(error.what());
            });
            result.reset();
        }
        store.tearDownNow();
    } catch (const std::exception &error) {
        orvex::Log().error([&] {
            return QStringLiteral("Failed to open the reopened note's store: ") + QString::fromUtf8(error.what());
        });
        result.reset();
    }
    return result;
}

void ShareNoteRead::waitUntilFinished() {
    std::unique_lock lock(m_mutex);
    m_finishedCondition.wait(lock, [&] { return m_finished.load(); });
}

} // namespace ondrix
