// Image reading: sizes, depths, byte order, the name search and refusals.
#include "resources/image_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/resources/test_images.h"
#include "tests/support/temp_folder.h"

namespace {

// Checks how image files become the pixel bytes of a texture, which files are refused, and how a
// bare name is matched to a file. Most tests write an image into a temporary folder and read it
// back through readImageFile; the oversized PNG goes to decodeImageMemory straight from an array.
// A successful read leaves pixels that the test must release with freeImage. A refusal leaves the
// pixels null and hands back a reason, which readImageFile also prints to stderr.
class ImageFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here keeps the test body from running without a folder.
        ASSERT_TRUE(temp.made());
        folder = temp.path() + "/";
    }
    // Reads an image that is expected to be good; the caller frees it. ASSERT macros cannot be
    // used in a function that returns a value, so after a failed read the test goes on and may
    // receive an image without pixels. A maxTextureSize of 0 sets no extra limit.
    ImageData read(const std::string& name, int maxTextureSize = 0) {
        ImageData image;
        EXPECT_TRUE(readImageFile((folder + name).c_str(), maxTextureSize, &image)) << name;
        return image;
    }
    TempFolder temp{"tessark-img"};
    std::string folder;
};

TEST(PowerOfTwoFloor, Table) {
    // Each pair is an input and its result: the largest power of two not above the input, but at
    // least 64. So 4095 gives 2048 and 300 gives 256, while 63, 0 and -5 are all raised to 64.
    const int cases[][2] = {{0, 64},    {-5, 64},   {63, 64},     {64, 64},     {100, 64},
                            {128, 128}, {300, 256}, {4095, 2048}, {4096, 4096}, {5000, 4096}};
    for (const auto& c : cases) EXPECT_EQ(powerOfTwoFloor(c[0]), c[1]) << c[0];
}

TEST_F(ImageFiles, SidesBecomePowersOfTwoFrom64To4096) {
    // Each side is fitted by itself, so proportions may change: 100 x 300 becomes 64 x 256, and
    // under a limit of 128 an image of 512 x 256 becomes 128 x 128. Small images are enlarged to
    // 64.
    struct Case {
        int w, h, expectW, expectH, max;
    } cases[] = {{100, 300, 64, 256, 0},
                 {32, 32, 64, 64, 0},
                 {5000, 8, 4096, 64, 0},
                 {512, 256, 512, 256, 0},
                 {512, 256, 128, 128, 128}};
    for (const Case& c : cases) {
        ASSERT_TRUE(writeSolid(folder + "a.png", c.w, c.h, {10, 20, 30, 255}));
        ImageData image = read("a.png", c.max);
        EXPECT_EQ(image.width, c.expectW) << c.w << "x" << c.h;
        EXPECT_EQ(image.height, c.expectH) << c.w << "x" << c.h;
        freeImage(image);
    }
}

TEST_F(ImageFiles, BytesAreRgbOrderBottomRowFirst) {
    // Top half red, bottom half blue, 64 x 64.
    ASSERT_TRUE(writeImage(folder + "rb.png", 64, 64, 32, [](int, int y) {
        return y < 32 ? Rgba{255, 0, 0, 200} : Rgba{0, 0, 255, 100};
    }));
    ImageData image = read("rb.png");
    ASSERT_EQ(image.components, 4);
    // FreeImage already keeps its rows bottom first but on little-endian machines stores blue
    // before red, so without a channel swap this blue row would start with 255. The differing
    // alphas, 100 and 200, show that alpha stays with its row.
    const uint8_t* first = image.pixels;  // bottom row
    EXPECT_EQ(first[0], 0);
    EXPECT_EQ(first[2], 255);
    EXPECT_EQ(first[3], 100);
    const uint8_t* last = image.pixels + (63 * 64) * 4;  // top row
    EXPECT_EQ(last[0], 255);
    EXPECT_EQ(last[2], 0);
    EXPECT_EQ(last[3], 200);
    freeImage(image);
}

TEST_F(ImageFiles, DepthsBecomeOneThreeOrFourBytes) {
    // Grey stays one byte; a palette image becomes RGB with the palette's colours.
    ASSERT_TRUE(writeSolid(folder + "grey.png", 64, 64, {77, 77, 77, 255}, 8));
    ImageData grey = read("grey.png");
    EXPECT_EQ(grey.components, 1);
    EXPECT_EQ(grey.pixels[0], 77);
    freeImage(grey);

    FIBITMAP* pal = FreeImage_Allocate(64, 64, 8);
    RGBQUAD* p = FreeImage_GetPalette(pal);
    for (int i = 0; i < 256; ++i) p[i] = RGBQUAD{0, 0, 0, 0};
    // Index 3 is the only coloured entry and the pixels all use it, so a correct expansion gives
    // (200, 10, 0) throughout, whereas taking the index for a grey level would give 3.
    p[3].rgbRed = 200;
    p[3].rgbGreen = 10;
    for (unsigned y = 0; y < 64; ++y) memset(FreeImage_GetScanLine(pal, y), 3, 64);
    ASSERT_TRUE(FreeImage_Save(FIF_PNG, pal, (folder + "pal.png").c_str(), 0));
    FIBITMAP* four = FreeImage_Allocate(64, 64, 4);
    FreeImage_GetPalette(four)[3] = p[3];
    // Two 4-bit pixels share a byte: 0x33 is index 3 twice, and 32 bytes cover the 64 pixels of a
    // row.
    for (unsigned y = 0; y < 64; ++y) memset(FreeImage_GetScanLine(four, y), 0x33, 32);
    ASSERT_TRUE(FreeImage_Save(FIF_BMP, four, (folder + "four.bmp").c_str(), 0));
    FIBITMAP* rgb = FreeImage_ConvertTo24Bits(pal);
    FIBITMAP* r565 = FreeImage_ConvertTo16Bits565(rgb);
    ASSERT_TRUE(FreeImage_Save(FIF_BMP, r565, (folder + "565.bmp").c_str(), 0));
    // 16 bits per channel, 48 per pixel, which the reader has to reduce to 8 per channel.
    FIBITMAP* wide = FreeImage_ConvertToType(rgb, FIT_RGB16);
    ASSERT_TRUE(FreeImage_Save(FIF_PNG, wide, (folder + "48.png").c_str(), 0));
    // The bitmaps are unloaded only now because rgb is converted from pal, and r565 and wide from
    // rgb.
    for (FIBITMAP* b : {pal, four, rgb, r565, wide}) FreeImage_Unload(b);

    // 16-bit grey (height maps) becomes 8-bit grey: the high byte of each sample.
    FIBITMAP* grey16 = FreeImage_AllocateT(FIT_UINT16, 64, 64);
    for (unsigned y = 0; y < 64; ++y) {
        auto* row = reinterpret_cast<uint16_t*>(FreeImage_GetScanLine(grey16, y));
        // The samples tell truncation from rounding: scaled to the nearest 8-bit level 0x12ff
        // would become 0x13 and 0xfe01 would become 0xfd, while the high bytes are 0x12 and 0xfe.
        for (unsigned x = 0; x < 64; ++x) row[x] = static_cast<uint16_t>(x < 32 ? 0x12ff : 0xfe01);
    }
    ASSERT_TRUE(FreeImage_Save(FIF_PNG, grey16, (folder + "grey16.png").c_str(), 0));
    FreeImage_Unload(grey16);
    ImageData height = read("grey16.png");
    EXPECT_EQ(height.components, 1);
    ASSERT_NE(height.pixels, nullptr);
    EXPECT_EQ(height.pixels[0], 0x12);
    EXPECT_EQ(height.pixels[63], 0xfe);
    freeImage(height);

    for (const char* name : {"pal.png", "four.bmp", "565.bmp", "48.png"}) {
        ImageData image = read(name);
        EXPECT_EQ(image.components, 3) << name;
        ASSERT_NE(image.pixels, nullptr);
        // In 565 form red 200 is kept as 25 of 31, which widens to about 205, and green 10 as 2 of
        // 63, about 8; both lie within the tolerance of 8.
        EXPECT_NEAR(image.pixels[0], 200, 8) << name;  // 565 loses low bits
        EXPECT_NEAR(image.pixels[1], 10, 8) << name;
        freeImage(image);
    }
}

TEST_F(ImageFiles, RefusesWhatCannotBeATexture) {
    // Float pixels have no byte-per-channel form.
    FIBITMAP* f = FreeImage_AllocateT(FIT_FLOAT, 64, 64);
    ASSERT_TRUE(FreeImage_Save(FIF_TIFF, f, (folder + "float.tif").c_str(), 0));
    FreeImage_Unload(f);
    // The name says PNG but the content does not, so the extension alone must not get a file
    // accepted.
    std::ofstream(folder + "text.png") << "hello";
    std::ofstream(folder + "empty.png");
    // An XBM whose data stops early sends FreeImage into an endless loop.
    std::ofstream(folder + "short.xbm") << "#define s_width 69\n#define s_height 64\n"
                                           "static unsigned char s_bits[] = { 0xff, 0x1f };\n";
    // A TGA header whose identifier runs past the end of the file crashed
    // FreeImage's reader.
    const unsigned char shortTga[] = {0x82, 0x00, 0x0a, 0x00, 0x00, 0x00, 0x00, 0xf1, 0x62,
                                      0xd0, 0x00, 0x34, 0xa7, 0x0d, 0x02, 0x00, 0x20, 0xff};
    std::ofstream(folder + "short.tga", std::ios::binary)
        .write(reinterpret_cast<const char*>(shortTga), sizeof shortTga);
    // An icon whose directory places its image past the end of the file:
    // FreeImage's reader reads past its buffer on such icons.
    const unsigned char shortIco[] = {0,    0,    1,    0, 1, 0, 2, 0, 0, 0, 0xff, 0xff, 0xfb, 0xff,
                                      0xff, 0xf5, 0,    0, 0, 0, 0, 0, 0, 0, 0,    0xff, 0,    0,
                                      0,    0x41, 0x23, 0, 0, 0, 0, 0, 2, 0, 0,    0,    1,    0,
                                      4,    0,    0,    8, 0, 0, 0, 0, 0, 0, 0,    0,    0};
    std::ofstream(folder + "short.ico", std::ios::binary)
        .write(reinterpret_cast<const char*>(shortIco), sizeof shortIco);
    // Each reason is compared word for word, both in the stderr line and in the text handed back,
    // so rewording a message in the reader means changing it here too.
    struct Case {
        const char* file;
        const char* reason;
    } cases[] = {
        {"short.tga", "TGA file ends within its header"},
        {"short.ico", "ICO images are not read"},
        {"float.tif", "pixel type without 8 bits a channel"},
        {"text.png", "undecodable image"},  // not an image at all
        {"empty.png", "empty file"},
        {"none.png", "cannot be opened"},
        {"short.xbm", "XBM images are not read"},
    };
    for (const Case& c : cases) {
        ImageData image;
        // Reset for each case, so a reason left from the previous file cannot satisfy the check.
        const char* reason = nullptr;
        std::string path = folder + c.file;
        testing::internal::CaptureStderr();
        EXPECT_FALSE(readImageFile(path.c_str(), 0, &image, &reason)) << c.file;
        // The report comes last, after whatever FreeImage's decoders print.
        std::string printed = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(printed.ends_with("texture " + path + " refused: " + c.reason + "\n")) << printed;
        EXPECT_STREQ(reason, c.reason) << c.file;
        // A refused image owns no pixels, so there is nothing to free.
        EXPECT_EQ(image.pixels, nullptr) << c.file;
    }
}

TEST_F(ImageFiles, AbsurdSizeIsRefusedBeforeDecoding) {
    // A well-formed PNG claiming 60000 x 60000 pixels with almost no data:
    // decoding it would first allocate ten gigabytes.
    const uint8_t png[] = {0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48,
                           0x44, 0x52, 0x00, 0x00, 0xea, 0x60, 0x00, 0x00, 0xea, 0x60, 0x08, 0x02, 0x00, 0x00,
                           0x00, 0x0f, 0xb0, 0xe2, 0x15, 0x00, 0x00, 0x00, 0x0b, 0x49, 0x44, 0x41, 0x54, 0x78,
                           0x9c, 0x63, 0x60, 0x40, 0x05, 0x00, 0x00, 0x10, 0x00, 0x01, 0x39, 0xbd, 0x8f, 0x65,
                           0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
    ImageData image;
    const char* reason = nullptr;
    // Both limits are exceeded: 60000 is above 32768 a side, and 3.6 billion pixels are far above
    // the 67 million of 8192 x 8192.
    EXPECT_FALSE(decodeImageMemory(png, sizeof png, 0, &image, &reason));
    EXPECT_STREQ(reason, "image larger than 32768 pixels a side or 8192 x 8192 in all");
}

TEST_F(ImageFiles, NameSearchTriesBareThenJpgThenPng) {
    char path[4096];
    // The files are added from the least to the most preferred form and none is removed, so each
    // new one has to win over those already there: first .png alone, then .jpg over .png, then the
    // bare name over both.
    ASSERT_TRUE(writeSolid(folder + "stone.png", 64, 64, {1, 2, 3, 255}));
    ASSERT_TRUE(findImageFile(folder.c_str(), "stone", path, sizeof path));
    EXPECT_EQ(std::string(path), folder + "stone.png");
    ASSERT_TRUE(writeSolid(folder + "stone.jpg", 64, 64, {1, 2, 3, 255}, 24, FIF_JPEG));
    ASSERT_TRUE(findImageFile(folder.c_str(), "stone", path, sizeof path));
    EXPECT_EQ(std::string(path), folder + "stone.jpg");
    ASSERT_TRUE(writeSolid(folder + "stone", 64, 64, {1, 2, 3, 255}));
    ASSERT_TRUE(findImageFile(folder.c_str(), "stone", path, sizeof path));
    EXPECT_EQ(std::string(path), folder + "stone");
    // No file of this name exists in any of the three forms, so the search reports failure.
    EXPECT_FALSE(findImageFile(folder.c_str(), "granite", path, sizeof path));
}

}  // namespace
