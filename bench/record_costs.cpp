#include "record_costs.h"

#include "shell/editor.h"
#include "store/recovery/files.h"
#include "store/recovery/writer.h"
#include "typing_latency.h"

#include <cstdio>
#include <string>
#include <utility>

namespace typing_bench {

bool printRecordCosts() {
    std::printf("record snapshot %lld\n", medianNs(5, [] {
                    std::string units = takeSpareRecordBuffer();
                    (void)editorTextInto(units);
                }));
    std::string units;
    (void)editorTextInto(units);
    const std::string folder = recoveryFolderPath();
    RecoverySlot slot;
    if (!prepareRecoveryFolder(folder).ok || !takeNewSlot(folder, slot).ok) {
        std::fprintf(stderr, "no recovery folder at %s\n", folder.c_str());
        return false;
    }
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
