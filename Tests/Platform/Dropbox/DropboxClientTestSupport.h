#pragma once
#include <gtest/gtest.h>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include "Platform/Dropbox/DropboxUserClient.h"
#include "Support/Platform/ManualClock.h"

namespace dropboxtests {

/// Catches the answer of one client call, made on the client's thread.
template <typename Result>
class Answer {
public:
    platform::DropboxUserClient::Completion<Result> completion() {
        return [state = m_state](std::optional<Result> result, platform::DropboxCallErrorPointer error) {
            std::lock_guard lock(state->mutex);
            state->result = std::move(result);
            state->error = std::move(error);
            ++state->count;
            state->changed.notify_all();
        };
    }

    /// Waits for the answer; with a clock, moves it on whenever the client
    /// waits on it, so retries come without real waiting. Gives up (as a
    /// failure) only when nothing answers for a long time.
    bool wait(platform::ManualClock *clock = nullptr) {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        std::unique_lock lock(m_state->mutex);
        while (m_state->count == 0) {
            if (std::chrono::steady_clock::now() > giveUp) {
                ADD_FAILURE() << "no answer";
                return false;
            }
            m_state->changed.wait_for(lock, std::chrono::milliseconds(5));
            if (clock && m_state->count == 0 && clock->pendingCallCount() > 0) {
                lock.unlock();
                clock->advance(std::chrono::minutes(10));
                lock.lock();
            }
        }
        return true;
    }

    [[nodiscard]] int count() const {
        std::lock_guard lock(m_state->mutex);
        return m_state->count;
    }
    [[nodiscard]] std::optional<Result> result() const {
        std::lock_guard lock(m_state->mutex);
        return m_state->result;
    }
    [[nodiscard]] platform::DropboxCallErrorPointer error() const {
        std::lock_guard lock(m_state->mutex);
        return m_state->error;
    }

private:
    struct State {
        mutable std::mutex mutex;
        std::condition_variable changed;
        std::optional<Result> result;
        platform::DropboxCallErrorPointer error;
        int count = 0;
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

/// Waits (in real time, briefly polling) until `condition` holds.
template <typename Condition>
bool eventually(Condition condition) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > giveUp) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

} // namespace dropboxtests
