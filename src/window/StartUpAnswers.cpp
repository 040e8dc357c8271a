#include "window/StartUpAnswers.h"

#include <algorithm>

namespace {
constexpr uint8_t enter = 13, backspace = 8, escape = 27, tab = 9, del = 127;

// What the console's line input keeps of a key in an answer: neither extended keys
// (character 0 or E0h) nor control characters other than Tab.
bool partOfAnswer(uint8_t character) {
    return character != 0 && character != 0xE0 && (character >= 32 || character == tab) && character != del;
}
}  // namespace

namespace StartUpAnswers {

std::vector<TypedKey> beforeFailure(const std::vector<TypedKey>& typed, size_t leftInBuffer, size_t failedAnswers) {
    const size_t taken = typed.size() - std::min(typed.size(), leftInBuffer);
    std::vector<std::vector<TypedKey>> answers;
    std::vector<TypedKey> line;
    for (size_t i = 0; i < taken; ++i) {
        const uint8_t character = typed[i] & 0xFF;
        if (character == enter) {
            line.push_back(typed[i]);
            answers.push_back(line);
            line.clear();
        } else if (character == backspace) {
            if (!line.empty()) line.pop_back();
        } else if (character == escape) {
            line.clear();
        } else if (partOfAnswer(character)) {
            line.push_back(typed[i]);
        }
    }
    std::vector<TypedKey> keys;
    for (size_t i = 0; i + failedAnswers < answers.size(); ++i) keys.insert(keys.end(), answers[i].begin(), answers[i].end());
    return keys;
}

size_t failedAnswers(bool newMap, int mapWidth, int mapHeight) {
    // A new map's answers end "Map X Size:", "Map Y Size:", "TILESET:".
    if (newMap && mapWidth < 0) return 3;
    if (newMap && mapHeight < 0) return 2;
    return 1;
}

}  // namespace StartUpAnswers
