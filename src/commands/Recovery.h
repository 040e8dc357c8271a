// The recovery menu on rows 20..25: the runtime's failure handler (Retry) from the first
// frame on.
#pragma once

#include <cstdint>

struct EditorState;

// Shows "Error :" and the code, "Make selection:", the three choices and ":", and reads one
// character: "1" saves (exportMap) and shows the menu again (with the save's own code when
// the save failed); "2" returns so that the failed step runs again, "3" ends the program
// with status 0; anything else shows the menu again. Any other failure while it is open
// ends the program (FatalFailure).
void recoveryMenu(EditorState& ed, int16_t failureCode);
