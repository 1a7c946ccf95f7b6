// The record file of a five-button chart (its best result, "NovG.ski" ... "MstB.ski") and the
// rule by which a finished play updates it. No SDL here.
#pragma once

#include <cstdint>
#include <string>

#include "library/song_library.h"

// What the result sequence hands to the record writer for one player.
struct RecordWriteInput {
    int32_t categoryIndex = 0;
    int32_t songIndex = 0;
    int32_t chartCode = 9;       // 9..16
    int32_t player = 1;          // only player 1's results are ever written
    int32_t autoValue = 0;       // AUTO: 0 and 4 store counts, 1 and 2 store zeros, 3 stores nothing
    int32_t mspeed = 100;        // MSPEED: below 100 stores nothing
    double rate = 0.0;           // achievement rate in per cent, after the reductions
    int32_t fullCombo = 0;
    int32_t perfect = 0;
    int32_t great = 0;
    int32_t good = 0;
    int32_t poor = 0;
    int32_t miss = 0;
    int32_t maxCombo = 0;
};

// The stored play as the file holds it.
struct RecordFileContents {
    double rate = 0.0;
    int32_t fullCombo = 0;
    int32_t perfect = 0;
    int32_t great = 0;
    int32_t good = 0;
    int32_t poor = 0;
    int32_t miss = 0;
    int32_t maxCombo = 0;
};
// The nine lines (CR LF line ends).
std::string FormatRecordFile(const RecordFileContents& record);
std::string RecordFilePath(const SongLibrary& library, int categoryIndex, int songIndex, int chartCode,
                           const std::string& root = "");

// The rate in hundredths as the record file stores it ("%5.2f", rounded): what the library keeps
// and the skill table counts.
int32_t RateHundredthsAsWritten(double rate);

enum class RecordWriteOutcome { kSkipped, kWritten, kWriteFailed };

// Updates the chart's record file under root and the library's ChartRecord (rate). A stored
// better record is written back whole; a stored full combo is never lost. The file is replaced
// through a temporary file, so a failed write leaves the old record whole.
RecordWriteOutcome RecordWriter(SongLibrary& library, const RecordWriteInput& input, const std::string& root = "");
// The record writer, then the skill table rebuilt from the library's records (newVer as at
// start-up), so the skill summary and the name plate count a record from the moment it is stored.
RecordWriteOutcome StoreResultRecord(SongLibrary& library, const RecordWriteInput& input, const std::string& newVer,
                                     const std::string& root = "");
