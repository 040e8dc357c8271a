#include <cstdint>

#include "commands/Commands.h"
#include "commands/QuestionFrame.h"

void askPaletteBank(EditorState& ed, Brush& brush, std::string_view question) {
    inQuestionFrame(ed, TypedKeys::kept, [&] {
        // Taken as typed: only the low four bits reach an exported entry, so 16 exports
        // like 0 and -1 like 15.
        brush.palette = Console::askNumber(*ed.pc, question, Console::PromptForm::statusRow);
    });
}

void toggleFlip(int16_t& flag) { flag = flag != 0 ? 0 : 1; }
