// libFuzzer target for the GIF87a decoder: any bytes as a tileset file. The sanitizers
// catch reads and writes outside the decoder's tables and the screen; libFuzzer's timeout
// catches a decoding that does not end.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "pc/Failure.h"
#include "pc/Machine.h"
#include "tileset/Gif.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Machine* pc = new Machine;
    resetMachine(*pc, Host{});
    const uint64_t version = pc->screenVersion;
    try {
        const GifDecodeResult result = decodeGif(*pc, std::string_view(reinterpret_cast<const char*>(data), size));
        // A refused file must leave the screen and the palette alone.
        if (result.refusal != GifRefusal::none && pc->screenVersion != version) std::abort();
    } catch (const RuntimeFailure& failure) {
        // A 16-bit position overflow is the only failure decoding may raise.
        if (failure.code != 6) std::abort();
    }
    return 0;
}
