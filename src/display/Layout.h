// The fixed arrangement of the screen: brush previews at (2, 2) and (12, 2), the map view at
// (viewX, viewY) and the strip at (stripX, stripY) with their frames in colour 14, and text
// rows 24 and 25 for notices, questions and the frame-rate report.
#pragma once

#include <cstdint>
#include <string>

#include "display/View.h"

struct Machine;

constexpr int frameColour = 14;

// The two filled boxes in colour 14 whose rims frame the view and the strip; sizes count
// 8 pixels per tile whatever the tile size.
void drawViewFrames(Machine& pc, const View& view);
// Row 25, column 1, then 40 blanks without a line end.
void clearStatusLine(Machine& pc);
// A question of the save and load commands: asked at row 25, column 1, with the cursor
// staying on the row after Enter; the row is blanked after the answer.
int16_t askNumberOnStatusRow(Machine& pc, const char* prompt);
std::string askTextOnStatusRow(Machine& pc, const char* prompt);
// Discards every typed key waiting in the keyboard buffer; returns at once when empty.
void flushKeyboard(Machine& pc);
