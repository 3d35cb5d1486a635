// Fuzz target: arbitrary bytes as a glyph file. A file that is read gives
// counts that its bytes can hold and arrays of those counts; a refused one
// gives nothing.
#include <cstdint>
#include <cstdlib>

#include "resources/font_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FontTables tables;
    const char* reason = nullptr;
    const bool read = readFontFile(data, size, tables, &reason);
    if (read) {
        if (reason) std::abort();
        if (static_cast<size_t>(tables.charCount) * fontCharBytes > size) std::abort();
        if (static_cast<size_t>(tables.kerningCount) * fontKerningBytes > size) std::abort();
        if ((tables.charCount > 0) != (tables.chars != nullptr)) std::abort();
        if ((tables.kerningCount > 0) != (tables.kerning != nullptr)) std::abort();
        // Every record is readable.
        long sum = 0;
        for (int32_t i = 0; i < tables.charCount; ++i) sum += tables.chars[i].id + tables.chars[i].xAdvance;
        for (int32_t i = 0; i < tables.kerningCount; ++i) sum += tables.kerning[i].amount;
        if (sum == 0x7fffffffL) std::abort();
    } else if (!reason || tables.chars || tables.kerning || tables.charCount || tables.kerningCount) {
        std::abort();
    }
    freeFontTables(tables);
    return 0;
}
