// Helpers of the converter's tests: a fresh folder per test, pictures written with libpng
// and giflib, the converter and the headless editor run as programs, GIFs read back by
// giflib and by the editor's decoder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

struct Colour {
    uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Colour&) const = default;
};

struct RunResult {
    int status = -1;
    std::string err;
};

struct GifPicture {
    std::string signature;
    int width = 0, height = 0;
    std::vector<uint8_t> indexes;
    std::vector<Colour> palette;
    int imageCount = 0, extensionBlocks = 0;
    bool localTable = false;
};

// An 8-bit colour as the 6-bit DAC gives it back: the low two bits are lost.
Colour throughDac(Colour c);

class ConvertTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    std::string path(const std::string& name) const { return dir + "/" + name; }
    // Runs tilemap13-convert (or the headless editor) in the folder.
    RunResult convert(const std::string& arguments) const;
    RunResult headless(const std::string& script) const;
    // Any command, run by the shell in the folder.
    RunResult run(const std::string& command) const;
    bool exists(const std::string& name) const;
    std::string read(const std::string& name) const;
    void write(const std::string& name, const std::string& bytes) const;
    std::string dir;
};

// PNG of colour type 3 (palette, with optional tRNS alphas), 2 (RGB) or 6 (RGBA); pixels
// hold 1, 3 or 4 samples each, a sample two bytes (high byte first) at 16 bits.
void writePng(const std::string& file, int width, int height, int colourType, int bitDepth,
              const std::vector<uint8_t>& pixels, const std::vector<Colour>& palette = {},
              const std::vector<uint8_t>& alphas = {});
// GIF89a with a global table, then one image with its own local table and a graphic
// control extension naming a transparent index (-1 for none).
void writeGif89(const std::string& file, int width, int height, const std::vector<Colour>& global,
                const std::vector<Colour>& local, const std::vector<uint8_t>& indexes, int transparent);
GifPicture readGif(const std::string& file);
// The colours the editor's decoder puts on its screen for the file, as the DAC shows them,
// for the top-left width x height pixels.
std::vector<Colour> editorColours(const std::string& bytes, int width, int height);
