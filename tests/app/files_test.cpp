// The line reader, path lookup and the Shift_JIS boundary.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "kit/files.h"
#include "kit/text_encoding.h"

namespace {

class TempFolder : public testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/plektora-files-XXXXXX";
        dir_ = mkdtemp(pattern);
    }
    void TearDown() override { std::system(("rm -rf " + dir_).c_str()); }
    std::string Write(const std::string& name, const std::string& bytes) {
        const std::string path = dir_ + "/" + name;
        EXPECT_TRUE(WriteFileAtomic(path, bytes));
        return path;
    }
    std::string dir_;
};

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
    const std::string path = Write("a.txt", "one\r\ntwo\r\n\r\nlast");
    EXPECT_EQ(ReadAllLines(path, 256), (std::vector<std::string>{"one", "two", "", "last"}));
}

TEST_F(TempFolder, LongLinesComeInPiecesThatNeverSplitACharacter) {
    // 254 ASCII bytes then a double-byte character: a 255-byte piece would cut it in half.
    const std::string kana = Utf8ToCp932("あ");
    ASSERT_EQ(kana.size(), 2u);
    const std::string line = std::string(254, 'x') + kana + "yz";
    const std::string path = Write("b.txt", line + "\r\nnext\r\n");
    const auto lines = ReadAllLines(path, 256);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], std::string(254, 'x'));
    EXPECT_EQ(lines[1], kana + "yz");
    EXPECT_EQ(lines[2], "next");
    // An exact 255-byte line fits in one piece.
    const std::string path2 = Write("c.txt", std::string(255, 'q') + "\r\n");
    EXPECT_EQ(ReadAllLines(path2, 256).size(), 1u);
}

TEST_F(TempFolder, MissingFileOpensAsZero) {
    EXPECT_EQ(FileRead_open((dir_ + "/none.txt").c_str()), 0);
    char buf[8];
    EXPECT_EQ(KitFileGets(buf, 8, 12345), -1);
}

TEST_F(TempFolder, PathsResolveCaseInsensitively) {
    ASSERT_TRUE(MakeFolders(dir_ + "/Data/My Song/Music"));
    Write("Data/My Song/Music/Main.OGG", "x");
    EXPECT_EQ(ResolvePath(dir_ + "\\data\\my song\\music\\main.ogg"), dir_ + "/Data/My Song/Music/Main.OGG");
    EXPECT_TRUE(ReadWholeFile(dir_ + "/DATA/MY SONG/MUSIC/MAIN.ogg").has_value());
    EXPECT_EQ(ResolvePath(dir_ + "/data/nothing"), dir_ + "/data/nothing");
}

TEST_F(TempFolder, ListingIsSortedWithoutDots) {
    Write("b.txt", "");
    Write("A.txt", "");
    ASSERT_TRUE(MakeFolders(dir_ + "/c"));
    const auto entries = ListFolder(dir_);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].name, "A.txt");
    EXPECT_EQ(entries[1].name, "b.txt");
    EXPECT_TRUE(entries[2].isFolder);
}

TEST_F(TempFolder, AtomicWriteKeepsTheOldFileWhenItFails) {
    const std::string path = Write("rec.ski", "old");
    // A temporary file that cannot be created (its name is taken by a folder) fails the write.
    ASSERT_TRUE(MakeFolders(path + kAtomicTempSuffix));
    EXPECT_FALSE(WriteFileAtomic(path, "new"));
    EXPECT_EQ(*ReadWholeFile(path), "old");
}

TEST(TextEncoding, FixedJapaneseTextsRoundTrip) {
    for (const char* text : {"バージョンが確認できませんでした", "が存在しないか開けません。", "平均密度", "危険",
                             "オルタ", "スライド", "技術", "最密", "ON(全画面)", "ｺﾞｼｯｸ", "①～"}) {
        const std::string sjis = Utf8ToCp932(text);
        EXPECT_NE(sjis, text);
        EXPECT_EQ(Cp932ToUtf8(sjis), text);
    }
}

TEST(TextEncoding, BrokenBytesNeverThrowOrStop) {
    EXPECT_EQ(Cp932ToUtf8("a\x81"), "a\xEF\xBF\xBD");
    EXPECT_EQ(Cp932ToUtf8("\xFF" "b"), "\xEF\xBF\xBD" "b");
    EXPECT_EQ(Utf8ToCp932("a\xC3"), "a?");
    EXPECT_EQ(FileNameToUtf8(Utf8ToCp932("曲")), "曲");
    EXPECT_EQ(FileNameToUtf8("曲"), "曲");
}

TEST(TextEncoding, ByteLimitsOnTheShiftJisForm) {
    EXPECT_EQ(Utf8TruncateCp932Bytes("あいう", 5), "あい");
    EXPECT_EQ(Utf8TruncateCp932Bytes("aあいう", 5), "aあい");
    EXPECT_EQ(Cp932PrefixLength(Utf8ToCp932("あい"), 3), 2u);
}

}  // namespace
