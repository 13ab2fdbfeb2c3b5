// Writes recovery records on a thread of its own, so that typing never waits
// for the disk: the window hands over a copy of what it holds and goes on at
// once. Of the records handed over and not yet begun, only the newest is
// written; they all belong to one window, so the newest says all.
#pragma once

#include "store/fs.h"
#include "store/recovery_record.h"

#include <optional>
#include <string>

struct RecordJob {
    std::string folder;
    std::string id;
    RecoveryRecord record;
    // The editor's text, when the record's text is to be made from it as a
    // save would write it (on the writer's thread: it takes time).
    std::optional<std::u16string> editorUnits;
};
void handRecordToWriter(RecordJob job);

// Returns once every record handed over is written (or has failed).
void waitForRecordWriter();

// The failure of the latest record written, if it failed; asking clears it.
std::optional<FsStatus> takeRecordWriteFailure();

// Waits for the records handed over, then ends the thread.
void stopRecordWriter();

// Ends the thread as the end of the process would: the record being written
// is finished, those not yet begun are dropped.
void abandonRecordWriter();
