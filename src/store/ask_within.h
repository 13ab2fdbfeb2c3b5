// Asking the system something that may take as long as a network's timeout
// (a file on a share or a removable drive that does not answer) without
// waiting that long: the question goes to a thread of its own, and its
// answer is waited for at most a while.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

// `ask`'s answer, or std::nullopt when it has not come within `patience`:
// the question then goes on alone, and its answer, should it come, is
// dropped. Where no thread can be had, `ask` runs on the calling thread.
template <class Answer>
std::optional<Answer> askWithin(std::chrono::milliseconds patience, std::function<Answer()> ask) {
    struct Shared {
        std::mutex lock;
        std::condition_variable answered;
        std::optional<Answer> answer;
    };
    const auto shared = std::make_shared<Shared>();
    try {
        std::thread([shared, ask] {
            std::optional<Answer> answer;
            try {
                answer = ask();
            } catch (...) {
                // No answer, as from a question that never returned.
            }
            const std::lock_guard<std::mutex> held(shared->lock);
            shared->answer = std::move(answer);
            shared->answered.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        return ask();
    }
    std::unique_lock<std::mutex> held(shared->lock);
    shared->answered.wait_for(held, patience, [&] { return shared->answer.has_value(); });
    return shared->answer;
}
