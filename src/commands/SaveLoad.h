// S and L: the map saved as a C array and loaded back, each asked for on row 25.
#pragma once

struct EditorState;

// S and the recovery menu's "1": asks "Mode:", "Save where:" (and in mode 1 the section
// counts) on row 25 and writes the map. "C" at the name cancels. The work file and the
// tileset file are refused with a message that stays until a key is typed, and nothing is
// written. A step of its own for Retry: a failure anywhere asks every question again.
void exportMap(EditorState& ed);
// L: asks "Mode:" and "Load:" and makes the file's map the current one; a file without a
// usable size is refused with a message that stays until a key is typed. A step of its own.
void importMap(EditorState& ed);
