// The lines of the help card that F1 lays over the picture: every key and button of the
// editor and of the window.
#pragma once

// One line of the card: the key on the left, what it does on the right.
struct HelpLine {
    const char* key = "";
    const char* does = "";
};

namespace HelpCard {
constexpr HelpLine lines[] = {
    {"Tab", "switch between painting the map and picking tiles in the strip"},
    {"arrows, keypad 4 6 8 2", "scroll the map; Left / Right scroll the strip in strip mode"},
    {"left / right button", "map: paint with the left / right brush"},
    {"", "strip: pick the tile for the left / right brush"},
    {"O / P", "palette bank of the left / right brush"},
    {"Home / End, keypad 7 / 1", "flip the left brush horizontally / vertically"},
    {"PgUp / PgDn, keypad 9 / 3", "flip the right brush horizontally / vertically"},
    {"R", "replace the left brush's tile by the right brush everywhere"},
    {"E", "shift the whole map by one cell"},
    {"U", "fill the map with the left brush"},
    {"S / L", "save / load the map as a C array"},
    {"Q", "quit (Quit? Y/N:)"},
    {"Ctrl+Z", "undo the last paint stroke, R, E, U or L (the key labelled Z)"},
    {"Ctrl+Y, Ctrl+Shift+Z", "redo what Ctrl+Z undid"},
    {"", ""},
    {"F1", "this card; any key or click closes it"},
    {"F2", "hide / show the status bar"},
    {"F11, Alt+Enter", "full screen on / off"},
    {"F12", "screenshot: tilemap13-YYYYMMDD-HHMMSS.png in this folder"},
    {"mouse", "the editor's cursor is drawn where the pointer is"},
    {"--mouse capture", "the editor takes the mouse; Ctrl+F10 frees it, a click takes it back"},
};
}  // namespace HelpCard
