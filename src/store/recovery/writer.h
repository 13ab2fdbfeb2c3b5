// Writes recovery records on a thread of its own, so that typing never waits
// for the disk: the window hands over a copy of what it holds and goes on at
// once. Of the records handed over and not yet begun, only the newest is
// written; they all belong to one window, so the newest says all.
#pragma once

#include "store/fs.h"
#include "store/recovery/record.h"

#include <optional>
#include <string>
#include <thread>

struct RecordJob {
    std::string folder;
    std::string id;
    // When `fromEditorUnits`, its text holds the editor's UTF-16 units (two
    // bytes each) and is made into the bytes a save would write on the
    // writer's thread, where it stands: that takes time.
    RecoveryRecord record;
    bool fromEditorUnits = false;
    bool encrypted = false; // the note is: so must its record be
};
void handRecordToWriter(RecordJob job);

// Writes `job` with `text` as its text now, on the calling thread, once the
// records handed over are written: the text is written from where it stands
// (a save's own text), never copied. `job.fromEditorUnits` is not read.
FsStatus writeRecordFrom(const RecordJob& job, std::string_view text);

// A string whose room the writer made ready for the next record's text
// (warmRecordBuffer): taking a large text into it costs no new memory, which
// the system would have to find and clear while the user types. Empty when
// there is none.
std::string takeSpareRecordBuffer();
// Asks the writer to make such room for a text of `bytes` bytes ready on its
// own thread, before the window's thread needs it. Each record's room goes
// once the record is written.
void warmRecordBuffer(std::size_t bytes);
// Lets go of that room: no record is being kept, or a save needs the memory.
void dropSpareRecordBuffer();

// Returns once every record handed over is written (or has failed).
void waitForRecordWriter();

// The failure of the latest record written, if it failed; asking clears it.
std::optional<FsStatus> takeRecordWriteFailure();

// Waits for the records handed over, then ends the thread.
void stopRecordWriter();

// Ends the thread as the end of the process would: the record being written
// is finished, those not yet begun are dropped.
void abandonRecordWriter();

// Starts the writer's thread: std::thread's own unless a test stages a
// system that has none to give. Should it fail, records are written on the
// thread that hands them over.
extern std::thread (*startRecordWriterThread)(void (*body)());
