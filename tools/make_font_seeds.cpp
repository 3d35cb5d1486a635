// Writes the seed corpus of the glyph file fuzz target: small valid and
// malformed glyph files made with the tests' writer.
//
//   make_font_seeds <folder>
#include <cstdio>
#include <string>

#include "tests/resources/font_file_writer.h"

namespace {

// Writes one string to one file per call, and main chains these calls so that the first failure
// skips the rest and sets the exit status; files already written stay.
bool write(const std::string& folder, const char* name, const std::string& bytes) {
    const std::string path = folder + "/" + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // The file is closed even after a short write, and a failed close counts too, since buffered
    // bytes may only reach the disk then.
    return std::fclose(f) == 0 && written;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_font_seeds <folder>\n");
        return 1;
    }
    const std::string folder = argv[1];
    const FontChar a = glyph('A', 0, 0, 8, 16, 1, 2, 10), b = glyph('B', 8, 0, 8, 16, -1, 0, 9);
    const std::string one = FontFileWriter::charPayload({a});
    // A block's size counts its own four bytes, so 2 is too small, and 4 + 2 * 18 promises two
    // records where one follows. "xyz" leaves 3 bytes over after an 18-byte record, and the last
    // seed ends inside a block's size.
    const bool ok =
        write(folder, "valid",
              FontFileWriter().block(1, "info").chars({a, b, a}).kerning({{'A', 'B', -2}}).bytes()) &&
        write(folder, "header_only", FontFileWriter().bytes()) &&
        write(folder, "partial_record",
              FontFileWriter().block(4, one + "xyz").kerning({{'A', 'A', 1}}).bytes()) &&
        write(folder, "repeated_blocks",
              FontFileWriter().chars({a}).chars({b}).kerning({}).kerning({{1, 2, 3}}).bytes()) &&
        write(folder, "small_size", FontFileWriter().blockSized(4, 2, one).bytes()) &&
        write(folder, "long_size", FontFileWriter().blockSized(4, 4 + 2 * 18, one).bytes()) &&
        write(folder, "cut_header", FontFileWriter().chars({a}).raw("\x05\x10").bytes());
    if (!ok) std::fprintf(stderr, "make_font_seeds: cannot write into %s\n", argv[1]);
    return ok ? 0 : 1;
}
