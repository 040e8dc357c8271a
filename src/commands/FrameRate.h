// The once-per-second frame-rate report on row 25.
#pragma once

struct EditorState;

// The timer's handler: "FPS:" and frameCount in the console number format at row 25,
// column 1, without blanking the row; then frameCount = 0.
void reportFrameRate(EditorState& ed);
// Installs reportFrameRate as the timer's handler and enables it.
void startFrameRateTimer(EditorState& ed);
void frameRateTimerOff(EditorState& ed);
void frameRateTimerOn(EditorState& ed);
