// The line reader, path lookup and the Shift_JIS boundary.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "kit/files.h"
#include "kit/text_encoding.h"

namespace {

// mkdtemp replaces the XXXXXX in place, so pattern then holds the new folder's path.
class TempFolder : public testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/plektora-files-XXXXXX";
        // A fatal failure in SetUp keeps the test body from running.
        ASSERT_NE(mkdtemp(pattern), nullptr) << "cannot make a temporary folder: " << std::strerror(errno);
        dir_ = pattern;
    }
    void TearDown() override { std::system(("rm -rf " + dir_).c_str()); }
    // Goes through WriteFileAtomic, so every fixture file is made by the game's own writer;
    // returns the full path.
    std::string Write(const std::string& name, const std::string& bytes) {
        const std::string path = dir_ + "/" + name;
        EXPECT_TRUE(WriteFileAtomic(path, bytes));
        return path;
    }
    std::string dir_;
};

// Reads pieces until KitFileGets returns a negative value, then expects the end-of-file flag.
std::vector<std::string> ReadAllLines(const std::string& path, int size) {
    std::vector<std::string> lines;
    const int f = FileRead_open(path.c_str());
    EXPECT_NE(f, 0);
    std::vector<char> buf(static_cast<size_t>(size));
    int n;
    while ((n = KitFileGets(buf.data(), size, f)) >= 0) lines.emplace_back(buf.data(), static_cast<size_t>(n));
    EXPECT_EQ(KitFileEof(f), 1);
    KitFileClose(f);
    return lines;
}

TEST_F(TempFolder, LinesLoseTheirCrLf) {
    // The last line has no line end and still comes back; the CRLF pair with nothing between gives
    // an empty line.
    const std::string path = Write("a.txt", "one\r\ntwo\r\n\r\nlast");
    EXPECT_EQ(ReadAllLines(path, 256), (std::vector<std::string>{"one", "two", "", "last"}));
}

TEST_F(TempFolder, LongLinesComeInPiecesThatNeverSplitACharacter) {
    // 254 ASCII bytes then a double-byte character: a 255-byte piece would cut it in half.
    const std::string kana = Utf8ToCp932("あ");
    ASSERT_EQ(kana.size(), 2u);
    // 254 + 2 + 2 = 258 bytes. A 256-byte buffer holds at most 255, which would end on the kana's
    // first byte, so the first piece stops at 254.
    const std::string line = std::string(254, 'x') + kana + "yz";
    const std::string path = Write("b.txt", line + "\r\nnext\r\n");
    const auto lines = ReadAllLines(path, 256);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], std::string(254, 'x'));
    EXPECT_EQ(lines[1], kana + "yz");
    EXPECT_EQ(lines[2], "next");
    // An exact 255-byte line fits in one piece.
    const std::string path2 = Write("c.txt", std::string(255, 'q') + "\r\n");
    // 255 bytes plus the NUL fill the buffer exactly, and no empty extra piece follows.
    EXPECT_EQ(ReadAllLines(path2, 256).size(), 1u);
}

TEST_F(TempFolder, MissingFileOpensAsZero) {
    EXPECT_EQ(FileRead_open((dir_ + "/none.txt").c_str()), 0);
    char buf[8];
    // A handle that was never opened makes the reader return -1.
    EXPECT_EQ(KitFileGets(buf, 8, 12345), -1);
}

TEST_F(TempFolder, PathsResolveCaseInsensitively) {
    ASSERT_TRUE(MakeFolders(dir_ + "/Data/My Song/Music"));
    Write("Data/My Song/Music/Main.OGG", "x");
    EXPECT_EQ(ResolvePath(dir_ + "/data/my song/music/main.ogg"), dir_ + "/Data/My Song/Music/Main.OGG");
    EXPECT_TRUE(ReadWholeFile(dir_ + "/DATA/MY SONG/MUSIC/MAIN.ogg").has_value());
    // When no entry matches, the path comes back as given.
    EXPECT_EQ(ResolvePath(dir_ + "/data/nothing"), dir_ + "/data/nothing");
}

// Shift_JIS names whose second byte is 0x5C: ソ 83 5C, 表 95 5C, 十 8F 5C. Every file operation keeps
// those bytes; only "/" separates.
TEST_F(TempFolder, ShiftJisNamesWithTheByte5CStayWhole) {
    const std::string category = "\x83\x5c\x83\x93\x83\x4f";   // ソング
    const std::string song = "\x95\x5c\x8e\xa6\x8f\x5c";         // 表示十
    const std::string folder = dir_ + "/data/" + category + "/" + song;
    ASSERT_TRUE(MakeFolders(folder + "/Music"));
    EXPECT_TRUE(IsFolder(folder));
    ASSERT_EQ(ListFolder(dir_ + "/data/" + category).size(), 1u);
    EXPECT_EQ(ListFolder(dir_ + "/data/" + category)[0].name, song);
    EXPECT_TRUE(ListFolder(dir_ + "/data/" + category)[0].isFolder);
    ASSERT_TRUE(WriteFileAtomic(folder + "/RegG.ski", "AchievementRate=85.23\r\n"));
    Write("data/" + category + "/" + song + "/Music/Main.WAV", "wav");
    EXPECT_EQ(ResolvePath(folder + "/music/main.wav"), folder + "/Music/Main.WAV");
    EXPECT_EQ(*ReadWholeFile(folder + "/music/main.wav"), "wav");
    // 21 bytes of text plus CRLF.
    EXPECT_EQ(FileSizeBytes(folder + "/RegG.ski"), 23u);
    EXPECT_EQ(ReadAllLines(folder + "/RegG.ski", 256), (std::vector<std::string>{"AchievementRate=85.23"}));
    // The second byte 0x5C is not a separator: the name with a "/" in its place is another path.
    std::string split = folder;
    // Turns every 0x5C byte into '/', which cuts the names apart; that path must not exist.
    std::replace(split.begin(), split.end(), '\\', '/');
    EXPECT_FALSE(IsFolder(split));
}

TEST(FileNames, CaseFoldsOnlyAsciiLetters) {
    EXPECT_TRUE(SameNameIgnoringAsciiCase("CONF.TXT", "conf.txt"));
    EXPECT_FALSE(SameNameIgnoringAsciiCase("conf.txt", "conf.txt2"));
    // ア is 83 41 and ャ is 83 61: the second byte is no letter, so they stay different.
    EXPECT_FALSE(SameNameIgnoringAsciiCase("\x83\x41", "\x83\x61"));
    EXPECT_TRUE(SameNameIgnoringAsciiCase("\x83\x41Music", "\x83\x41MUSIC"));
    // The é bytes are not ASCII, so they are compared as they are, and both sides hold the same
    // bytes.
    EXPECT_TRUE(SameNameIgnoringAsciiCase("Café", "CAFé"));
}

TEST_F(TempFolder, SizeTellsATooLargeFileFromAMissingOne) {
    const std::string path = Write("big.dat", std::string(1000, 'r'));
    EXPECT_EQ(FileSizeBytes(path), 1000u);
    EXPECT_EQ(FileSizeBytes(dir_ + "/BIG.DAT"), 1000u);
    EXPECT_FALSE(FileSizeBytes(dir_ + "/none.dat").has_value());
    // A folder gives no size, just like a missing file.
    EXPECT_FALSE(FileSizeBytes(dir_).has_value());   // a folder is no file
}

TEST_F(TempFolder, ListingIsSortedWithoutDots) {
    Write("b.txt", "");
    Write("A.txt", "");
    ASSERT_TRUE(MakeFolders(dir_ + "/c"));
    const auto entries = ListFolder(dir_);
    // The count of 3 shows "." and ".." are left out.
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].name, "A.txt");
    EXPECT_EQ(entries[1].name, "b.txt");
    EXPECT_TRUE(entries[2].isFolder);
}

TEST(TextEncoding, FixedJapaneseTextsRoundTrip) {
    for (const char* text : {"バージョンが確認できませんでした", "が存在しないか開けません。", "平均密度", "危険",
                             "オルタ", "スライド", "技術", "最密", "ON(全画面)", "ｺﾞｼｯｸ", "①～"}) {
        const std::string sjis = Utf8ToCp932(text);
        // The encoded form must differ from the input, so a converter that only passed bytes
        // through would fail here.
        EXPECT_NE(sjis, text);
        EXPECT_EQ(Cp932ToUtf8(sjis), text);
    }
}

TEST(TextEncoding, BrokenBytesNeverThrowOrStop) {
    // A lead byte with nothing after it becomes U+FFFD, whose UTF-8 bytes are EF BF BD.
    EXPECT_EQ(Cp932ToUtf8("a\x81"), "a\xEF\xBF\xBD");
    EXPECT_EQ(Cp932ToUtf8("\xFF" "b"), "\xEF\xBF\xBD" "b");
    // Cut-off UTF-8 becomes '?'.
    EXPECT_EQ(Utf8ToCp932("a\xC3"), "a?");
    // Takes both the CP932 and the UTF-8 spelling of a name.
    EXPECT_EQ(FileNameToUtf8(Utf8ToCp932("曲")), "曲");
    EXPECT_EQ(FileNameToUtf8("曲"), "曲");
}

TEST(TextEncoding, ByteLimitsOnTheShiftJisForm) {
    // Each kana takes 2 Shift_JIS bytes: "あい" is 4 and fits within 5, while "aあい" is 1 + 2 + 2 =
    // 5.
    EXPECT_EQ(Utf8TruncateCp932Bytes("あいう", 5), "あい");
    EXPECT_EQ(Utf8TruncateCp932Bytes("aあいう", 5), "aあい");
    // Byte 3 would be the lead byte of い, so the prefix stops at 2.
    EXPECT_EQ(Cp932PrefixLength(Utf8ToCp932("あい"), 3), 2u);
}

}  // namespace
