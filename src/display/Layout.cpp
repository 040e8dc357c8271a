#include "display/Layout.h"

#include "pc/Console.h"
#include "pc/Keyboard.h"
#include "pc/Machine.h"
#include "pc/Screen.h"
#include "shell/EditorState.h"

void drawViewFrames(EditorState& ed) {
    // 8 pixels per tile whatever the tile size: with larger tiles the frames no longer match.
    Machine& pc = *ed.pc;
    Screen::fillRect(pc, ed.viewX - 1, ed.viewY - 1, ed.viewX + 8 * ed.viewTilesX, ed.viewY + 8 * ed.viewTilesY,
                     frameColour);
    Screen::fillRect(pc, ed.stripX - 1, ed.stripY - 1, ed.stripX + 8 * ed.stripLength, ed.stripY + 8 * ed.stripRows,
                     frameColour);
}

void clearStatusLine(Machine& pc) {
    Console::setCursor(pc, 25, 1);
    Console::print(pc, std::string(textColumns, ' '));
}

int16_t askNumberOnStatusRow(Machine& pc, const char* prompt) {
    Console::setCursor(pc, 25, 1);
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

void flushKeyboard(Machine& pc) {
    TypedKey key = 0;
    while (Keyboard::takeKey(pc, key)) {
    }
    pc.pendingSecondByte = -1;
}
