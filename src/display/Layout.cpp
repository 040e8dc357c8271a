/*
 * Draws the frames around the map view and the tile strip, and asks the questions of the status
 * row, which is blanked again after each answer.
 */
#include "display/Layout.h"

#include "pc/Console.h"
#include "pc/Keyboard.h"
#include "pc/Machine.h"
#include "pc/Screen.h"

// The boxes are filled, so they must be drawn before the tiles they surround. With viewX at 20 and
// 10 tiles across, the corners lie at 19 and 100, around tiles at 20 to 99.
void drawViewFrames(Machine& pc, const View& view) {
    // 8 pixels per tile whatever the tile size: with larger tiles the frames no longer match.
    Screen::fillRect(pc, view.viewX - 1, view.viewY - 1, view.viewX + 8 * view.viewTilesX,
                     view.viewY + 8 * view.viewTilesY, frameColour);
    Screen::fillRect(pc, view.stripX - 1, view.stripY - 1, view.stripX + 8 * view.stripLength,
                     view.stripY + 8 * view.stripRows, frameColour);
}

void clearStatusLine(Machine& pc) {
    Console::setCursor(pc, 25, 1);
    Console::print(pc, std::string(textColumns, ' '));
}

int16_t askNumberOnStatusRow(Machine& pc, const char* prompt) {
    Console::setCursor(pc, 25, 1);
    // The answer is held until the row has been blanked.
    const int16_t value = Console::askNumber(pc, prompt, Console::PromptForm::statusRow);
    clearStatusLine(pc);
    return value;
}

std::string askTextOnStatusRow(Machine& pc, const char* prompt) {
    Console::setCursor(pc, 25, 1);
    std::string value = Console::askText(pc, prompt, Console::PromptForm::statusRow);
    clearStatusLine(pc);
    return value;
}

void flushKeyboard(Machine& pc) { Keyboard::flush(pc); }
