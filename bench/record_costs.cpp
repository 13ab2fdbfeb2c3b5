/*
 * Times taking the editor's text and storing it apart: snapshots first, then writes of one text
 * fetched before their clock starts, into a slot held until the end. When no slot can be had, the
 * snapshot line is already printed.
 */
#include "record_costs.h"

#include "shell/editor.h"
#include "store/recovery/files.h"
#include "store/recovery/writer.h"
#include "typing_latency.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <utility>

namespace typing_bench {

bool printRecordCosts() {
    // Each record's room is made ready by the writer after the change that
    // asks for it, well before the record is taken, and goes with the record.
    Latencies snapshots;
    for (int run = 0; run < 5; ++run) {
        // Two bytes a unit and one unit spare: 10 units ask for 22 bytes. The sleep stays outside
        // the clock.
        warmRecordBuffer(2 * (editorTextLength() + 1));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const Clock::time_point start = Clock::now();
        std::string units = takeSpareRecordBuffer();
        (void)editorTextInto(units);
        snapshots.ns.push_back(nanosecondsSince(start));
    }
    std::printf("record snapshot %lld\n", snapshots.quantile(0.5));
    std::string units;
    (void)editorTextInto(units);
    const std::string folder = recoveryFolderPath();
    RecoverySlot slot;
    if (!prepareRecoveryFolder(folder).ok || !takeNewSlot(folder, slot).ok) {
        std::fprintf(stderr, "no recovery folder at %s\n", folder.c_str());
        return false;
    }
    // The job is moved away, so each run builds its own, and that copy of the text is timed too.
    // Waiting inside the clock makes the figure cover the writing, not just the hand-over.
    std::printf("record write %lld\n", medianNs(5, [&] {
                    RecordJob job;
                    job.folder = folder;
                    job.id = slot.id;
                    job.record.text = units;
                    job.fromEditorUnits = true;
                    handRecordToWriter(std::move(job));
                    waitForRecordWriter();
                }));
    removeRecord(slot);
    releaseSlot(slot);
    return true;
}

} // namespace typing_bench
