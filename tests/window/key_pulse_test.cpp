// Desktop key events as the frames of the editor see them: a press on the port for one frame,
// with the keyboard flags of Shift, Ctrl and Alt as they were while it went down.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "pc/Keyboard.h"
#include "pc/ScanCodes.h"
#include "window/FrontEnd.h"

namespace {

struct Key {
    bool down;
    SDL_Scancode code;
    SDL_Keycode label;
    Uint16 mods;  // the modifiers SDL reports with the event
};

constexpr Key ctrlDown{true, SDL_SCANCODE_LCTRL, SDLK_LCTRL, KMOD_LCTRL};
constexpr Key ctrlUp{false, SDL_SCANCODE_LCTRL, SDLK_LCTRL, KMOD_NONE};
constexpr Key shiftDown{true, SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, KMOD_LCTRL | KMOD_LSHIFT};
constexpr Key shiftUp{false, SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, KMOD_LCTRL};
constexpr Key zDown{true, SDL_SCANCODE_Z, SDLK_z, KMOD_LCTRL};
constexpr Key zUp{false, SDL_SCANCODE_Z, SDLK_z, KMOD_LCTRL};
constexpr Key zDownShifted{true, SDL_SCANCODE_Z, SDLK_z, KMOD_LCTRL | KMOD_LSHIFT};
constexpr Key zUpShifted{false, SDL_SCANCODE_Z, SDLK_z, KMOD_LCTRL | KMOD_LSHIFT};

struct Keys {
    std::unique_ptr<FrontEnd> fe = std::make_unique<FrontEnd>();
    std::unique_ptr<Machine> pc = std::make_unique<Machine>();
    Keys() { fe->frameLoopRunning = true; }

    void send(const std::vector<Key>& keys) {
        for (const Key& key : keys) {
            SDL_Event event{};
            event.type = key.down ? SDL_KEYDOWN : SDL_KEYUP;
            event.key.keysym.scancode = key.code;
            event.key.keysym.sym = key.label;
            event.key.keysym.mod = key.mods;
            FrontEnds::handle(*fe, *pc, event);
        }
    }
    void frame() { FrontEnds::moveKeyPulse(*fe, *pc); }
    uint8_t port() const { return pc->keyboardPort; }
    uint8_t flags() const { return Keyboard::shiftFlags(*pc) & (ShiftFlag::ctrl | ShiftFlag::leftShift); }
};

// All events of a quick chord can arrive between two frames (xdotool, remote desktops, a fast
// hand): the frame after them still sees Z with the modifiers held, and the one after that
// sees Z's release with the modifiers let go.
TEST(KeyPulse, AQuickChordIsSeenWithItsModifiers) {
    const struct {
        const char* name;
        std::vector<Key> before;  // sent, then a frame shown, before the chord
        std::vector<Key> chord;
        uint8_t flagsSeen;
    } cases[] = {
        {"Ctrl+Z in one go", {}, {ctrlDown, zDown, zUp, ctrlUp}, ShiftFlag::ctrl},
        {"Ctrl already on the port", {ctrlDown}, {zDown, zUp, ctrlUp}, ShiftFlag::ctrl},
        {"Ctrl+Shift+Z in one go", {}, {ctrlDown, shiftDown, zDownShifted, zUpShifted, shiftUp, ctrlUp},
         ShiftFlag::ctrl | ShiftFlag::leftShift},
    };
    for (const auto& c : cases) {
        Keys keys;
        keys.send(c.before);
        keys.frame();
        keys.send(c.chord);
        keys.frame();
        EXPECT_EQ(keys.port(), ScanCodes::z) << c.name;
        EXPECT_EQ(keys.flags(), c.flagsSeen) << c.name;
        keys.frame();
        EXPECT_EQ(keys.port(), ScanCodes::z | ScanCodes::released) << c.name;
        EXPECT_EQ(keys.flags(), 0) << c.name;
    }
}

// A Ctrl let go with no press waiting goes at once; one pressed again before the frame stays.
TEST(KeyPulse, CtrlAloneFollowsTheHand) {
    Keys keys;
    keys.send({ctrlDown});
    keys.frame();
    EXPECT_EQ(keys.flags(), ShiftFlag::ctrl);
    keys.send({ctrlUp});
    EXPECT_EQ(keys.flags(), 0);

    keys.send({ctrlDown, zDown, zUp, ctrlUp, ctrlDown});
    keys.frame();
    keys.frame();
    EXPECT_EQ(keys.port(), ScanCodes::z | ScanCodes::released);
    EXPECT_EQ(keys.flags(), ShiftFlag::ctrl) << "Ctrl pressed again was let go with the held-back release";
}

// A question takes the keys: a release held back for a dropped press goes with it.
TEST(KeyPulse, AQuestionLetsHeldReleasesGo) {
    Keys keys;
    keys.send({ctrlDown, zDown, zUp, ctrlUp});
    FrontEnds::dropWaitingPress(*keys.fe, *keys.pc);
    EXPECT_EQ(keys.flags(), 0);
}

}  // namespace
