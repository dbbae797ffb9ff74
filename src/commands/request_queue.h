// The page's requests, answered in the order they arrived while slow commands run away from
// the main loop: a search over the whole catalogue must not hold up the global shortcut, the
// window or the next keystroke.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "commands/dispatcher.h"

namespace zoralt {

class RequestQueue {
public:
    /// Delivers one answer to whoever asked. Always called on the main thread.
    using Reply = std::function<void(const Answer&)>;
    /// Runs a function on the main thread later; callable from any thread.
    using Post = std::function<void(std::function<void()>)>;

    /// `dispatcher` must outlive the queue. Main thread only, like every member.
    RequestQueue(Dispatcher& dispatcher, Post post_to_main);

    /// Waits for the command the worker is running, if any; requests not yet answered never are.
    ~RequestQueue();
    RequestQueue(const RequestQueue&) = delete;
    RequestQueue& operator=(const RequestQueue&) = delete;

    /// Runs a command: on the worker thread when the dispatcher allows it any thread, otherwise
    /// here and now. Either way `reply` is called exactly once, after every earlier request's.
    void run(std::string command, std::string args_text, Reply reply);

    /// Queues an answer that is already known (a refused request) behind the earlier ones.
    void answer(Answer answer, Reply reply);

private:
    struct Slot {
        std::optional<Answer> answer;
        Reply reply;
    };
    // Main-thread side: the requests not yet answered, oldest first.
    struct Replies {
        std::deque<Slot> slots;
        std::uint64_t first = 0;  // sequence number of slots.front()
        bool delivering = false;

        std::uint64_t add(Reply reply);
        void fill(std::uint64_t sequence, Answer answer);
        void deliver_ready();
    };
    struct Job {
        std::uint64_t sequence;
        std::string command;
        std::string args_text;
    };

    void work();

    Dispatcher& m_dispatcher;
    Post m_post;
    std::shared_ptr<Replies> m_replies = std::make_shared<Replies>();

    std::mutex m_lock;
    std::condition_variable m_job_ready;
    std::deque<Job> m_jobs;   // guarded by m_lock
    bool m_stopping = false;  // guarded by m_lock
    std::thread m_worker;     // started with the first slow command
};

}  // namespace zoralt
