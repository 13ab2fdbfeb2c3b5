#include "store/recovery/writer.h"

#include "store/recovery/files.h"
#include "text/line_ends.h"
#include "text/utf.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <new>
#include <thread>

namespace {

// Everything the two threads share, behind one lock.
//
// One string carries the record's text: the window's thread takes it
// (takeSpareRecordBuffer), copies the editor's units into it and hands it
// over with the record; the writer turns it into file text where it stands
// and writes the record around it, never copying the text again. Its room is
// made ready on the writer's thread (warmRecordBuffer), so that the window's
// thread never waits for the system to find and clear large memory, which on
// a busy machine takes long; once the record is written the room goes, so
// that keeping unsaved text costs no more than a copy of it while it is kept.
struct Writer {
    std::mutex lock;
    std::condition_variable changed;
    std::optional<RecordJob> next; // handed over, not yet begun
    bool writing = false;
    bool stopping = false;
    std::optional<FsStatus> failure;
    // A write failed and even telling how took more memory than there was.
    bool failedWithoutDetail = false;
    std::string spareText;    // room made ready for the next record's text
    std::size_t textRoom = 0; // its room, or that of the text on its way
    std::size_t warmFor = 0;  // the room asked for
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

// Room for a text that grows as the user types, so that a few more lines do
// not need new room at every record.
std::size_t withHeadroom(std::size_t bytes) {
    return bytes + bytes / 4 + 4096;
}

// Warming waits until no record is on its way, so that it never makes room
// beside a string that is only out for a moment.
bool needsWarming(const Writer& w) {
    return w.warmFor > w.textRoom && !w.next && !w.writing;
}

bool startThreadIfNeeded(Writer& w);

void warmSpareText(Writer& w, std::unique_lock<std::mutex>& held) {
    std::string text;
    text.swap(w.spareText);
    const std::size_t wanted = withHeadroom(w.warmFor);
    w.warmFor = 0;
    held.unlock();
    try {
        text.clear();
        text.reserve(wanted);
        text.resize(text.capacity()); // every page touched here, not there
        text.clear();
    } catch (const std::bad_alloc&) {
        text = std::string(); // the window's thread makes its own room, as before
    }
    held.lock();
    if (text.capacity() > w.spareText.capacity()) {
        w.spareText.swap(text);
    }
    w.textRoom = std::max(w.textRoom, w.spareText.capacity());
}

void write(const RecordJob& job, std::string_view text, std::optional<FsStatus>& failure) {
    const FsStatus written =
        writeRecord(job.folder, job.id, encodeRecordAround(job.record, text), job.encrypted);
    if (!written.ok) {
        failure = written;
    }
}

// Whatever goes wrong in a write stays on this side: memory that runs out
// (in telling why, too) or an exception from anywhere below is a failed
// write, never the end of the program.
template <class Write>
void writeSafely(Write write, std::optional<FsStatus>& failure, bool& withoutDetail) {
    try {
        write();
    } catch (...) {
        failure.reset();
        withoutDetail = true;
    }
}

void writeNext(Writer& w, std::unique_lock<std::mutex>& held) {
    RecordJob job = std::move(*w.next);
    w.next.reset();
    w.writing = true;
    held.unlock();
    std::optional<FsStatus> failure;
    bool withoutDetail = false;
    writeSafely(
        [&] {
            if (job.fromEditorUnits) {
                utf16ToUtf8InPlace(job.record.text);
                toFileLineEndsInPlace(job.record.text);
            }
            write(job, job.record.text, failure);
        },
        failure, withoutDetail);
    job.record.text = std::string(); // its room goes now, not with the next record
    held.lock();
    w.writing = false;
    // Room made ready too late for this record goes with it: the next change
    // asks for its own.
    std::string late;
    late.swap(w.spareText);
    w.textRoom = 0;
    w.failure.swap(failure);
    w.failedWithoutDetail = withoutDetail;
}

void run() {
    Writer& w = writer();
    std::unique_lock<std::mutex> held(w.lock);
    for (;;) {
        w.changed.wait(held, [&] { return w.next || w.stopping || needsWarming(w); });
        if (w.next) {
            writeNext(w, held);
            w.changed.notify_all();
        } else if (w.stopping) {
            return;
        } else {
            warmSpareText(w, held);
        }
    }
}

std::thread startThread(void (*body)()) {
    return std::thread(body);
}

// False when the system gives no thread: the caller writes the record itself.
bool startThreadIfNeeded(Writer& w) {
    if (w.thread.joinable()) {
        return true;
    }
    try {
        w.thread = startRecordWriterThread(run);
    } catch (const std::exception&) {
        return false;
    }
    return true;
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
        w.thread.join();
    }
    std::lock_guard<std::mutex> held(w.lock);
    w.stopping = false;
    w.next.reset();
}

} // namespace

std::thread (*startRecordWriterThread)(void (*)()) = startThread;

void handRecordToWriter(RecordJob job) {
    Writer& w = writer();
    {
        std::unique_lock<std::mutex> held(w.lock);
        w.next = std::move(job);
        // Room asked for this text and not yet made would only stay, unused.
        w.warmFor = 0;
        if (!startThreadIfNeeded(w)) {
            writeNext(w, held);
            return;
        }
    }
    w.changed.notify_all();
}

FsStatus writeRecordFrom(const RecordJob& job, std::string_view text) {
    Writer& w = writer();
    std::unique_lock<std::mutex> held(w.lock);
    w.changed.wait(held, [&] { return !w.next && !w.writing; });
    w.writing = true;
    held.unlock();
    std::optional<FsStatus> failure;
    bool withoutDetail = false;
    writeSafely([&] { write(job, text, failure); }, failure, withoutDetail);
    held.lock();
    w.writing = false;
    w.changed.notify_all();
    if (withoutDetail) {
        return fsFailure(FsStep::write, errorNotEnoughMemory);
    }
    return failure.value_or(FsStatus{});
}

std::string takeSpareRecordBuffer() {
    Writer& w = writer();
    std::string taken;
    std::lock_guard<std::mutex> held(w.lock);
    taken.swap(w.spareText);
    // Its room stays counted while the text is on its way.
    return taken;
}

void warmRecordBuffer(std::size_t bytes) {
    Writer& w = writer();
    {
        std::lock_guard<std::mutex> held(w.lock);
        if (bytes <= w.textRoom) {
            return;
        }
        w.warmFor = std::max(w.warmFor, bytes);
        (void)startThreadIfNeeded(w); // without a thread, no room is made ahead
    }
    w.changed.notify_all();
}

void dropSpareRecordBuffer() {
    Writer& w = writer();
    std::string text;
    {
        std::lock_guard<std::mutex> held(w.lock);
        text.swap(w.spareText);
        w.textRoom = 0;
        w.warmFor = 0;
    }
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
    w.failure.reset();
    if (w.failedWithoutDetail) {
        w.failedWithoutDetail = false;
        failure = fsFailure(FsStep::write, errorNotEnoughMemory);
    }
    return failure;
}

void stopRecordWriter() {
    endThread(false);
}

void abandonRecordWriter() {
    endThread(true);
}
