// Painting and picking with the two mouse buttons, at the end of every frame.
#pragma once

struct EditorState;

// With this frame's mouse sample: the left button's brush first, then the right one's. In
// map mode a held button writes its brush into the cell under the pointer; in strip mode it
// picks the tile under the pointer as its brush's tile.
void paintAndPick(EditorState& ed);
