#pragma once
#include <QVariantList>
#include <memory>
#include <thread>
#include <vector>

namespace orvex {

class ManagedObject;

/// Drops a large save's last references to its objects on a thread of its
/// own. Freeing the values of tens of thousands of objects took a good part
/// of an import's save, on the thread that then builds the next batch; a
/// save is not done any later for it. One release runs at a time: the next
/// one, and the end of the context, wait for it first.
class SavedObjectRelease {
public:
    SavedObjectRelease() = default;
    ~SavedObjectRelease() { wait(); }
    SavedObjectRelease(const SavedObjectRelease &) = delete;
    SavedObjectRelease &operator=(const SavedObjectRelease &) = delete;

    /// Takes the references (the objects' lists as the save made them);
    /// those who still hold an object keep it.
    void release(std::vector<std::shared_ptr<ManagedObject>> &&objects, QVariantList &&lists);

    void wait() {
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    std::thread m_thread;
};

} // namespace orvex
