// The answers typed again for the user after a start-up failure.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "window/StartUpAnswers.h"

namespace {

// Typed keys from text: '\r' is Enter, '\b' Backspace, '^' Esc, '~' an arrow (character E0h).
std::vector<TypedKey> keys(const std::string& text) {
    std::vector<TypedKey> typed;
    for (const char c : text) {
        if (c == '\r') typed.push_back(13 | 28 << 8);
        else if (c == '\b') typed.push_back(8 | 14 << 8);
        else if (c == '^') typed.push_back(27 | 1 << 8);
        else if (c == '~') typed.push_back(0xE0 | 75 << 8);
        else typed.push_back(static_cast<TypedKey>(static_cast<uint8_t>(c)));
    }
    return typed;
}

TEST(StartUpAnswers, AllButTheFailedAnswerAsEdited) {
    const struct {
        const char* typed;
        size_t leftInBuffer;
        const char* replayed;
        const char* fault;
    } cases[] = {
        {"38\r18\rnosuch\r", 0, "38\r18\r", "the failed answer is typed again"},
        {"39\b8\r18\rnosuch\r", 0, "38\r18\r", "Backspace is replayed instead of applied"},
        {"\b38\r18\r1x\b\r", 0, "38\r18\r", "a Backspace at an empty answer takes a key of the last one"},
        {"3~8\r18\rnosuch\r", 0, "38\r18\r", "a key without text becomes part of an answer"},
        {"99^38\r18\rnosuch\r", 0, "38\r18\r", "Esc does not clear the answer"},
        {"38\r18\rnosuch\rab", 2, "38\r18\r", "keys typed after the failure are replayed"},
        {"20\r10\r\r10\r10\rnothing\r", 0, "20\r10\r\r10\r10\r", "an empty answer (a new map) is dropped"},
        {"nosuch\r", 0, "", "a first answer that failed leaves something to type"},
        {"", 0, "", "no answers at all"},
    };
    for (const auto& c : cases) EXPECT_EQ(StartUpAnswers::beforeFailure(keys(c.typed), c.leftInBuffer), keys(c.replayed)) << c.fault;
}

// A negative size of a new map is refused after "TILESET:": the sizes and the tileset are
// typed anew, or typing the tileset again would meet the same refusal each time.
TEST(StartUpAnswers, ANegativeMapSizeIsTypedAnew) {
    const struct {
        const char* typed;
        bool newMap;
        int mapWidth, mapHeight;
        const char* replayed;
        const char* fault;
    } cases[] = {
        {"38\r18\r\r-5\r10\rtiles.gif\r", true, -5, 10, "38\r18\r\r", "the negative width comes back"},
        {"38\r18\r\r10\r-5\rtiles.gif\r", true, 10, -5, "38\r18\r\r10\r", "the negative height comes back"},
        {"38\r18\r\r10\r10\rnothing\r", true, 10, 10, "38\r18\r\r10\r10\r", "a good size is typed anew"},
        {"38\r18\rnosuch\r", false, 0, 0, "38\r18\r", "a map file's name is not the one typed anew"},
    };
    for (const auto& c : cases) {
        const size_t failed = StartUpAnswers::failedAnswers(c.newMap, c.mapWidth, c.mapHeight);
        EXPECT_EQ(StartUpAnswers::beforeFailure(keys(c.typed), 0, failed), keys(c.replayed)) << c.fault;
    }
}

}  // namespace
