// One line of text that tells the editor's state, for the window's status bar and the
// headless runner's `status` step: the cell under the cursor (or the strip slot), the map's
// size and where it lives, both brushes, the frame rate, the last file saved or loaded, why
// the last action cannot be undone when it cannot, and while the recovery menu or a refusal
// shows, the failure in words with the file involved.
//
// It is made only from what the editor holds: the cell under the cursor is the one the last
// frame read, so describing never reads the work file, and the counts of injected failures,
// the recovery menu and the map are left as they were.
#pragma once

#include <string>

struct EditorState;

namespace StatusLine {
// The line, UTF-8; empty before the first frame.
std::string describe(const EditorState& ed);
}  // namespace StatusLine
