// The C array export ("const u16 map[") and its import.
#pragma once

struct EditorState;

// S and the recovery menu's "1": asks "Mode:", "Save where:" (and in mode 1 the section
// counts) on row 25 and writes the map.
void exportMap(EditorState& ed);
// L: asks "Mode:" and "Load:" and makes the file's map the current one.
void importMap(EditorState& ed);
