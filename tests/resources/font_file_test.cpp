// The glyph file reader on files from the test-side writer. Every input is
// copied into a heap buffer of exactly its size, so a read past the end is
// an AddressSanitizer report in sanitizer builds.
#include "resources/font_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/resources/font_file_writer.h"

namespace {

// Builds glyph files in memory with the writer, passes them to the reader and checks the tables,
// the counts and the reason that come back. One test compares a valid file field by field, one
// runs a table of malformed and borderline files, and one checks that a refusal drops blocks
// already read. The tables in a result belong to the test, which hands them to freeFontTables once
// it has finished with the pointers.
struct ReadResult {
    bool ok = false;
    FontTables tables;
    const char* reason = nullptr;
};

// Copies only the input; the returned tables are not tied to the local buffer, which is gone when
// this returns.
ReadResult read(const std::string& bytes) {
    std::vector<uint8_t> exact(bytes.begin(), bytes.end());
    ReadResult r;
    r.ok = readFontFile(exact.data(), exact.size(), r.tables, &r.reason);
    return r;
}

void expectSameChar(const FontChar& a, const FontChar& b) {
    // One memcmp covers every field, so a failure can print two equal ids when some other field
    // differs.
    EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << "id " << a.id << " against " << b.id;
}

TEST(FontFile, AValidFileReadsBackExactly) {
    // Every field with a value whose bytes differ, signed fields negative,
    // and blocks of types 1 to 3 and an unknown type skipped between.
    FontChar a = glyph(65, 0x1234, 0x5678, 0x9abc, 0xdef0, -2, -300, 0x7fff);
    // glyph() has no parameters for page and channel, so they are set by hand.
    a.page = 7;
    a.channel = 0xff;
    FontChar b = glyph(0xbeef, 1, 2, 3, 4, 5, 6, -7);
    // 0xffff and 0x7fff are the largest unsigned and signed 16-bit values; a reader that mixed up
    // the signs would change the first.
    std::vector<FontKerning> pairs = {{65, 66, -3}, {0xffff, 1, 0x7fff}};
    FontFileWriter w;
    w.block(1, "info").block(2, "").block(3, "pages\0x").chars({a, b}).block(200, "??").kerning(pairs);
    ReadResult r = read(w.bytes());
    ASSERT_TRUE(r.ok) << r.reason;
    // Stops the test on a wrong count, because the lines below index the table.
    ASSERT_EQ(r.tables.charCount, 2);
    expectSameChar(r.tables.chars[0], a);
    expectSameChar(r.tables.chars[1], b);
    ASSERT_EQ(r.tables.kerningCount, 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(r.tables.kerning[i].first, pairs[i].first);
        EXPECT_EQ(r.tables.kerning[i].second, pairs[i].second);
        EXPECT_EQ(r.tables.kerning[i].amount, pairs[i].amount);
    }
    freeFontTables(r.tables);
}

// One input and what the reader must make of it; firstId is ignored when chars is 0.
struct Case {
    const char* name;
    std::string bytes;
    bool ok;
    int chars;  // records read
    int kerning;
    int firstId;  // id of the first character, when there is one
};

std::string header() { return FontFileWriter().bytes(); }

std::vector<Case> cases() {
    // Different ids tell which block a surviving record came from.
    const FontChar one = glyph(10, 0, 0, 1, 1, 0, 0, 1), two = glyph(20, 0, 0, 1, 1, 0, 0, 1);
    const std::string oneRecord = FontFileWriter::charPayload({one});
    // The amount 3 is what the test below expects of the first pair in every case that yields
    // kerning.
    const std::string pair = FontFileWriter::kerningPayload({{1, 2, 3}});
    // A size field counts its own four bytes, so one 18-byte record needs 22 and the case one past
    // the end says 23. Leftover bytes are not an error: 18 + 7 bytes hold one whole record, and
    // the next block starts after all 25.
    std::vector<Case> c = {
        {"empty", "", false, 0, 0, 0},
        {"shorter than the header", "TKF", false, 0, 0, 0},
        {"header only", header(), true, 0, 0, 0},
        {"a type byte without its size", header() + "\x04", false, 0, 0, 0},
        {"a size cut after two bytes", header() + std::string("\x04\x20\x00", 3), false, 0, 0, 0},
        {"size past the end by one", FontFileWriter().blockSized(4, 4 + 18 + 1, oneRecord).bytes(), false, 0,
         0, 0},
        {"huge size", FontFileWriter().blockSized(4, 0x7fffffff, oneRecord).bytes(), false, 0, 0, 0},
        {"negative size", FontFileWriter().blockSized(4, 0xfffffff0u, oneRecord).bytes(), false, 0, 0, 0},
        {"truncated records", FontFileWriter().blockSized(4, 4 + 2 * 18, oneRecord + "123456789").bytes(),
         false, 0, 0, 0},
        {"a skipped block past the end", FontFileWriter().chars({one}).blockSized(2, 100, "x").bytes(), false,
         0, 0, 0},
        {"a partial record does not shift the next block",
         FontFileWriter().block(4, oneRecord + "partial").kerning({{1, 2, 3}}).bytes(), true, 1, 1, 10},
        {"a payload shorter than one record", FontFileWriter().block(4, "short").bytes(), true, 0, 0, 0},
        {"a repeated character block replaces the first",
         FontFileWriter().chars({one, one}).chars({two}).bytes(), true, 1, 0, 20},
        {"a repeated kerning block replaces the first",
         FontFileWriter().chars({one}).block(5, pair + pair).block(5, pair).bytes(), true, 1, 1, 10},
        {"kerning without characters", FontFileWriter().block(5, pair).bytes(), true, 0, 1, 0},
    };
    // Sizes 0 to 3 cannot even cover the size field. Taking 4 from them in unsigned arithmetic
    // would wrap, 3 - 4 giving 0xffffffff.
    for (uint32_t size = 0; size < 4; ++size) {
        c.push_back({"block size below its own field",
                     FontFileWriter().blockSized(4, size, oneRecord).bytes(), false, 0, 0, 0});
    }
    return c;
}

TEST(FontFile, MalformedFilesGiveTheChosenResult) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        ReadResult r = read(c.bytes);
        EXPECT_EQ(r.ok, c.ok) << (r.reason ? r.reason : "");
        EXPECT_EQ(r.tables.charCount, c.chars);
        EXPECT_EQ(r.tables.kerningCount, c.kerning);
        // A table pointer is null exactly when its count is 0, for refused files and for accepted
        // ones without records.
        EXPECT_EQ(r.tables.chars == nullptr, c.chars == 0);
        EXPECT_EQ(r.tables.kerning == nullptr, c.kerning == 0);
        if (!c.ok) {
            EXPECT_NE(r.reason, nullptr);
        }
        if (c.chars > 0) {
            EXPECT_EQ(r.tables.chars[0].id, c.firstId);
        }
        if (c.kerning > 0) {
            EXPECT_EQ(r.tables.kerning[0].amount, 3);
        }
        // Runs for refused files too, where both pointers are null.
        freeFontTables(r.tables);
    }
}

TEST(FontFile, ARefusalAfterReadBlocksKeepsNothing) {
    // The characters were read before the bad block: the refused file gives
    // none of them (and leaks none: the leak checker of sanitizer builds).
    const FontChar one = glyph(10, 0, 0, 1, 1, 0, 0, 1);
    // The last block claims size 2, less than its own field, so the refusal comes after two good
    // blocks.
    ReadResult r = read(FontFileWriter().chars({one}).kerning({{1, 2, 3}}).blockSized(3, 2, "").bytes());
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.tables.chars, nullptr);
    EXPECT_EQ(r.tables.kerning, nullptr);
    EXPECT_EQ(r.tables.charCount + r.tables.kerningCount, 0);
}

}  // namespace
