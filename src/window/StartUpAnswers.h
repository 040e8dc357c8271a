// The answers of a start-up dialogue that failed, for typing them again in a fresh start.
#pragma once

#include <cstddef>
#include <vector>

#include "pc/Machine.h"

namespace StartUpAnswers {
// From every key typed into the buffer before the first frame, of which the last
// `leftInBuffer` were never taken: the answers the editor took, as edited with Backspace and Esc,
// each with its Enter, all but the last `failedAnswers` (those to type anew).
std::vector<TypedKey> beforeFailure(const std::vector<TypedKey>& typed, size_t leftInBuffer, size_t failedAnswers = 1);

// How many of the last answers a start-up that failed leaves to type anew: the last one,
// except that a negative size of a new map is refused only after the "TILESET:" answer, so
// that typing that one again would fail the same way: then from the negative size on.
size_t failedAnswers(bool newMap, int mapWidth, int mapHeight);
}  // namespace StartUpAnswers
