// The answers of a start-up dialogue that failed, for typing them again in a fresh start.
#pragma once

#include <cstddef>
#include <vector>

#include "pc/Machine.h"

namespace StartUpAnswers {
// From every key typed into the buffer before the first frame, of which the last
// `leftInBuffer` were never taken: the answers the editor took, as edited with Backspace and Esc,
// each with its Enter, all but the last (the answer whose step failed).
std::vector<TypedKey> beforeFailure(const std::vector<TypedKey>& typed, size_t leftInBuffer);
}  // namespace StartUpAnswers
