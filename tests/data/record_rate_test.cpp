// The rate the library keeps after a play is the one the record file shows (rounded to
// hundredths), so the song select, the result screen and the next start agree.
#include <gtest/gtest.h>

#include <string>

#include "library/records.h"
#include "library/song_scan.h"
#include "temp_folder.h"

namespace {

TEST(RecordWriter, LibraryRateIsTheRoundedRateOfTheFile) {
    struct Case {
        double rate;
        const char* fileRate;   // the file's line, worked out by hand
        int32_t hundredths;     // what the song select must show
    };
    const Case cases[] = {
        {88.0575, "88.06", 8806},    // truncating gave 8805
        {88.0549, "88.05", 8805},
        {72.4, "72.40", 7240},
        {5.504, " 5.50", 550},
        {5.5051, " 5.51", 551},
        {0.294, " 0.29", 29},
        {99.996, "100.00", 10000},   // shown as the 100 % mark, as the next start would
        {100.0, "100.00", 10000},
    };
    for (const Case& c : cases) {
        TempFolder temp;
        temp.Write("data/Cat/Song/conf.txt", "NovG5=5.50\r\n");
        SongLibrary library = ScanSongLibrary(temp.path());
        RecordWriteInput in;
        in.chartCode = 9;
        in.rate = c.rate;
        ASSERT_EQ(RecordWriter(library, in, temp.path()), RecordWriteOutcome::kWritten);
        const std::string file = temp.Read("data/Cat/Song/NovG.ski");
        EXPECT_EQ(file.substr(0, file.find('\r')), std::string("AchievementRate=") + c.fileRate) << c.rate;
        EXPECT_EQ(library.categories[0].songs[0].records[9].rate, c.hundredths) << c.rate;
        // The next start reads the same number back.
        const SongLibrary again = ScanSongLibrary(temp.path());
        EXPECT_EQ(again.categories[0].songs[0].records[9].rate, c.hundredths) << c.rate;
    }
}

}  // namespace
