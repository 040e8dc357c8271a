// Hand-built GIF files for the decoder's tests: the headers field by field, and image data
// packed from codes whose values and widths the test states itself.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace GifBuilder {

inline std::string word(int value) {
    return {static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF)};
}

// Signature and logical screen descriptor.
inline std::string header(int width, int height, int flags = 0, int background = 0, int reserved = 0,
                          const std::string& signature = "GIF87a") {
    return signature + word(width) + word(height) + static_cast<char>(flags) + static_cast<char>(background) +
           static_cast<char>(reserved);
}

// Image descriptor and the minimum code size; the data sub-blocks follow.
inline std::string imageDescriptor(int left, int top, int width, int height, int flags, int minimumCodeSize) {
    return "," + word(left) + word(top) + word(width) + word(height) + static_cast<char>(flags) +
           static_cast<char>(minimumCodeSize);
}

struct Code {
    int value = 0;
    int bits = 0;
};

// Codes packed from the least significant bit of each byte upwards.
inline std::string pack(const std::vector<Code>& codes) {
    std::string bytes;
    uint32_t accumulator = 0;
    int bits = 0;
    for (const Code& code : codes) {
        accumulator |= static_cast<uint32_t>(code.value) << bits;
        bits += code.bits;
        while (bits >= 8) {
            bytes += static_cast<char>(accumulator & 0xFF);
            accumulator >>= 8;
            bits -= 8;
        }
    }
    if (bits > 0) bytes += static_cast<char>(accumulator & 0xFF);
    return bytes;
}

// Data as sub-blocks of at most blockSize bytes; `terminated` adds the zero-length block.
inline std::string subBlocks(const std::string& data, size_t blockSize = 255, bool terminated = true) {
    std::string out;
    for (size_t at = 0; at < data.size(); at += blockSize) {
        const std::string part = data.substr(at, blockSize);
        out += static_cast<char>(part.size());
        out += part;
    }
    if (terminated) out += '\0';
    return out;
}

// Every pixel as a root code after one clear code, then the end code. The code width grows
// as a decoder's does: each code after the first adds a table entry, and the width grows
// once the next entry no longer fits, up to 12 bits.
inline std::vector<Code> rootCodes(int minimumCodeSize, const std::vector<int>& pixels, bool withEnd = true) {
    const int clear = 1 << minimumCodeSize;
    int bits = minimumCodeSize + 1;
    int nextCode = clear + 2;
    std::vector<Code> codes{{clear, bits}};
    for (size_t i = 0; i < pixels.size(); ++i) {
        codes.push_back({pixels[i], bits});
        if (i == 0 || nextCode >= 4096) continue;
        ++nextCode;
        if (nextCode > (1 << bits) - 1 && bits < 12) ++bits;
    }
    if (withEnd) codes.push_back({clear + 1, bits});
    return codes;
}

}  // namespace GifBuilder
