/*
 * Runs one background thread fed through a single waiting place: the window puts a job there, the
 * thread takes it out, writes it with the lock released and leaves the outcome behind to be asked
 * for. One condition variable serves both directions, telling the thread of a job or a stop and
 * telling waiters that a write has ended. The thread starts with the first job, and again with the
 * next job after it was stopped.
 */
#include "store/recovery_writer.h"

#include "store/recovery_files.h"
#include "text/line_ends.h"
#include "text/utf.h"

#include <condition_variable>
#include <mutex>
#include <new>
#include <thread>

namespace {

// Everything the two threads share, behind one lock.
struct Writer {
    std::mutex lock;
    std::condition_variable changed;
    std::optional<RecordJob> next; // handed over, not yet begun
    bool writing = false;
    bool stopping = false;
    // Tells of the latest write only: a later success clears it.
    std::optional<FsStatus> failure;
    std::thread thread;
    Writer() = default;
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;
    // A thread still running when the process ends would end it abnormally.
    ~Writer() {
        {
            std::lock_guard<std::mutex> held(lock);
            stopping = true;
        }
        changed.notify_all();
        if (thread.joinable()) {
            thread.join();
        }
    }
};

Writer& writer() {
    static Writer shared;
    return shared;
}

FsStatus write(RecordJob& job) {
    try {
        if (job.editorUnits) {
            std::string text = utf16ToUtf8(*job.editorUnits);
            // Frees the UTF-16 text before the record is encoded, so the two large copies are not
            // held together.
            job.editorUnits.reset();
            toFileLineEndsInPlace(text);
            job.record.text = std::move(text);
        }
        const std::string bytes = encodeRecord(job.record);
        return writeRecord(job.folder, job.id, bytes);
    } catch (const std::bad_alloc&) {
        // An exception leaving the thread's function would end the program, so running out of
        // memory becomes an ordinary failure.
        return fsFailure(FsStep::write, errorNotEnoughMemory);
    }
}

void run() {
    Writer& w = writer();
    std::unique_lock<std::mutex> held(w.lock);
    for (;;) {
        w.changed.wait(held, [&] { return w.next.has_value() || w.stopping; });
        // A waiting job goes before a stop: with both set, the job is written first and the thread
        // ends on the next turn.
        if (!w.next) {
            return;
        }
        RecordJob job = std::move(*w.next);
        w.next.reset();
        // Set under the same hold of the lock that empties `next`, so waitForRecordWriter cannot
        // slip between the two and return early.
        w.writing = true;
        held.unlock();
        const FsStatus written = write(job);
        held.lock();
        w.writing = false;
        w.failure = written.ok ? std::nullopt : std::optional<FsStatus>(written);
        w.changed.notify_all();
    }
}

void endThread(bool dropWaiting) {
    Writer& w = writer();
    {
        std::lock_guard<std::mutex> held(w.lock);
        if (dropWaiting) {
            w.next.reset();
        }
        w.stopping = true;
    }
    w.changed.notify_all();
    if (w.thread.joinable()) {
        // Joined without the lock, which the thread needs in order to finish.
        w.thread.join();
    }
    std::lock_guard<std::mutex> held(w.lock);
    // Cleared so that a thread started later does not end at once.
    w.stopping = false;
    w.next.reset();
}

} // namespace

void handRecordToWriter(RecordJob job) {
    Writer& w = writer();
    {
        std::lock_guard<std::mutex> held(w.lock);
        w.next = std::move(job);
        if (!w.thread.joinable()) {
            w.thread = std::thread(run);
        }
    }
    w.changed.notify_all();
}

void waitForRecordWriter() {
    Writer& w = writer();
    std::unique_lock<std::mutex> held(w.lock);
    w.changed.wait(held, [&] { return !w.next && !w.writing; });
}

std::optional<FsStatus> takeRecordWriteFailure() {
    Writer& w = writer();
    std::lock_guard<std::mutex> held(w.lock);
    std::optional<FsStatus> failure = std::move(w.failure);
    // A moved-from optional still counts as holding a value, so it has to be emptied by hand.
    w.failure.reset();
    return failure;
}

void stopRecordWriter() {
    endThread(false);
}

void abandonRecordWriter() {
    endThread(true);
}
