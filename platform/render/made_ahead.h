#pragma once
// Things that take a while to make (baked patterns, sprite images), made one
// after another on a thread of their own from the moment they are asked for,
// so the first frame does not wait for those it does not show. take(i) hands
// over the i-th: at once when it is made, after waiting when it is being made,
// and made there and then when the thread has not come to it yet. Without a
// thread (none could be started) every take makes its own. The thread runs at
// a lower priority, so on a busy machine it takes cores from nothing the
// player is waiting for.

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

namespace pd::render {

template <class T>
class MadeAhead {
public:
    MadeAhead() = default;
    ~MadeAhead() { stop(); }
    MadeAhead(const MadeAhead&) = delete;
    MadeAhead& operator=(const MadeAhead&) = delete;

    // Starts making `count` results with `make`, first to last.
    void start(std::size_t count, std::function<T(std::size_t)> make) {
        stop();
        make_ = std::move(make);
        state_.assign(count, State::Todo);
        results_.clear();
        results_.resize(count);
        stopping_ = false;
        try {
            worker_ = std::thread([this] { run(); });
        } catch (const std::system_error&) {
        }
    }

    // The i-th result; a second take of the same one makes it again.
    T take(std::size_t i) {
        std::unique_lock lock(mutex_);
        if (i >= state_.size()) return T{};
        if (state_[i] == State::Making) done_.wait(lock, [&] { return state_[i] != State::Making; });
        if (state_[i] == State::Done) {
            state_[i] = State::Taken;
            T result = std::move(*results_[i]);
            results_[i].reset();
            return result;
        }
        state_[i] = State::Taken;
        lock.unlock();
        return make_(i);
    }

private:
    enum class State { Todo, Making, Done, Taken };
    static constexpr int kNice = 5;

    void run() {
        // Below the threads the player waits for (threads it starts inherit this).
        ::setpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)), kNice);
        for (std::size_t i = 0;; ++i) {
            {
                std::lock_guard lock(mutex_);
                if (stopping_ || i >= state_.size()) return;
                if (state_[i] != State::Todo) continue;
                state_[i] = State::Making;
            }
            T result = make_(i);
            {
                std::lock_guard lock(mutex_);
                results_[i] = std::move(result);
                state_[i] = State::Done;
            }
            done_.notify_all();
        }
    }

    // Finishes the one being made and ends the thread.
    void stop() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        if (worker_.joinable()) worker_.join();
    }

    std::function<T(std::size_t)> make_;
    std::mutex mutex_;
    std::condition_variable done_;
    std::vector<State> state_;
    std::vector<std::optional<T>> results_;
    bool stopping_ = false;
    std::thread worker_;
};

}  // namespace pd::render
