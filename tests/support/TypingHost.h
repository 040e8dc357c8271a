// A stand-in front-end that types: keys queued by a test go into the keyboard buffer when the
// editor waits for one, one key a wait (or as many as the buffer has room for), and what the
// user would see at each wait is kept for the test. A wait with no key left throws, so a
// question the test did not expect fails it.
#pragma once

#include <deque>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "headless/Keys.h"
#include "pc/Keyboard.h"
#include "pc/Machine.h"
#include "pc/Timer.h"

struct KeyNeverTyped : std::runtime_error {
    KeyNeverTyped() : std::runtime_error("the editor waits for a key that the test did not type") {}
};

// Text row 1..25 as it stands on the screen, without its trailing blanks.
inline std::string textRow(const Machine& pc, int row) {
    std::string text;
    for (int c = 0; c < textColumns; ++c) {
        const uint8_t ch = pc.textCells[row - 1][c];
        text += static_cast<char>(ch == 0 ? ' ' : ch);
    }
    return text.substr(0, text.find_last_not_of(' ') + 1);
}

struct TypingHost {
    std::deque<TypedKey> keys;      // still to be typed
    bool fillBuffer = false;        // at a wait, type as many keys as the buffer has room for

    // The screen at each wait, before its key went in.
    std::vector<std::string> row25AtWaits;
    std::vector<std::string> row20AtWaits;  // the recovery menu's "Error :" row
    std::vector<int> cursorRowAtWaits, cursorColAtWaits;
    bool timerOnAtAWait = false;

    int polls = 0;                              // checkpoints passed
    std::function<void(Machine&)> onPoll;       // at each checkpoint, when set

    // Each character with the scan code of the US key that types it: "\r" is Enter, "\b"
    // Backspace, "\x1b" Esc.
    void type(std::string_view text) {
        for (char c : text) keys.push_back(Keys::typedCharacter(static_cast<uint8_t>(c)));
    }

    static TypingHost& of(Machine& pc) { return *static_cast<TypingHost*>(pc.host.context); }

    static void waitInput(Machine& pc) {
        TypingHost& typing = of(pc);
        typing.row25AtWaits.push_back(textRow(pc, 25));
        typing.row20AtWaits.push_back(textRow(pc, 20));
        typing.cursorRowAtWaits.push_back(pc.cursorRow);
        typing.cursorColAtWaits.push_back(pc.cursorCol);
        if (Timer::isEnabled(pc)) typing.timerOnAtAWait = true;
        if (typing.keys.empty()) throw KeyNeverTyped{};
        do {
            if (!Keyboard::typeKey(pc, typing.keys.front())) break;
            typing.keys.pop_front();
        } while (typing.fillBuffer && !typing.keys.empty());
    }

    static void poll(Machine& pc) {
        TypingHost& typing = of(pc);
        ++typing.polls;
        if (typing.onPoll) typing.onPoll(pc);
    }

    // The callbacks for resetMachine, with this as their context.
    Host host() {
        Host host;
        host.context = this;
        host.waitInput = waitInput;
        host.poll = poll;
        return host;
    }
};
