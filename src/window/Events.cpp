// Desktop events into the emulated PC: keys onto the keyboard port and into the keyboard
// buffer, the pointer's place (or, captured, its relative motion) into the mouse driver,
// and the window's own keys and events.
//
// While frames run, a press (and each repeat the desktop sends for a held key) shows on the
// port for exactly one frame and then as its break code: the editor acts on every frame in
// which the port shows a key, and at the pace of a period PC a held key would otherwise act
// 70 times a second. Shift, Ctrl and Alt stay on the port while held; Tab's repeats are
// dropped, so that one press switches the mode once. While a question waits, keys reach the
// port when they go down and leave it when they come up.
#include <cmath>

#include "pc/CodePage437.h"
#include "pc/Keyboard.h"
#include "pc/Mouse.h"
#include "pc/ScanCodes.h"
#include "window/FrontEnd.h"
#include "window/KeyMap.h"
#include "window/Screenshot.h"

namespace {

constexpr const char* pointerTitle = "tilemap13 - F1 help";
constexpr const char* capturedTitle = "tilemap13 - F1 help, Ctrl+F10 frees the mouse";
constexpr const char* freeTitle = "tilemap13 - click into the window to take the mouse";
// The driver counts half pixels across the 320-pixel screen and pixels down it.
constexpr double mouseUnitsAcross = 2.0 * screenWidth;
constexpr double mouseUnitsDown = screenHeight;

bool keysPulse(const FrontEnd& fe) { return fe.frameLoopRunning && !fe.questionSinceFrame; }

// A press (not Shift, Ctrl or Alt, not a late break) waits for the next frame.
bool pressWaiting(const FrontEnd& fe) {
    return fe.portNext != 0 && fe.portNext < ScanCodes::released && !fe.portNextStays;
}

// Lets Shift, Ctrl or Alt go once the press it was held for has been shown (all of them
// when `all`).
void letGoHeldReleases(FrontEnd& fe, Machine& pc, bool all) {
    for (FrontEnd::HeldRelease& held : fe.heldReleases) {
        if (held.breakCode == 0 || !(all || held.pressShown)) continue;
        Keyboard::trackShiftKeys(pc, held.breakCode);
        held = {};
    }
}

// Shift, Ctrl or Alt let go while a press waits for its frame: kept in the flags until that
// frame has shown the press. False when there is no room, and it goes at once.
bool holdRelease(FrontEnd& fe, uint8_t breakCode) {
    for (FrontEnd::HeldRelease& held : fe.heldReleases)
        if (held.breakCode == breakCode) {
            held.pressShown = false;
            return true;
        }
    for (FrontEnd::HeldRelease& held : fe.heldReleases)
        if (held.breakCode == 0) {
            held = {breakCode, false};
            return true;
        }
    return false;
}

// Shift, Ctrl or Alt pressed again: a release held back for it is void.
void forgetHeldRelease(FrontEnd& fe, uint8_t make) {
    for (FrontEnd::HeldRelease& held : fe.heldReleases)
        if (held.breakCode == (make | ScanCodes::released)) held = {};
}

void setCaptured(FrontEnd& fe, Machine& pc, bool captured) {
    if (captured) {
        // Relative mode hides the system pointer and reports motion however far the hand
        // moves; where the system offers no relative mode, a grabbed hidden pointer serves.
        if (SDL_SetRelativeMouseMode(SDL_TRUE) != 0) {
            SDL_ShowCursor(SDL_DISABLE);
            SDL_SetWindowGrab(fe.picture.window, SDL_TRUE);
        }
    } else {
        SDL_SetRelativeMouseMode(SDL_FALSE);
        SDL_SetWindowGrab(fe.picture.window, SDL_FALSE);
        SDL_ShowCursor(SDL_ENABLE);
    }
    fe.mouseCaptured = captured;
    fe.fractionX = fe.fractionY = 0.0;
    fe.buttonsHeld = 0;
    Mouse::setButtons(pc, 0);
    SDL_SetWindowTitle(fe.picture.window, captured ? capturedTitle : freeTitle);
}

// The front-end's own keys: Alt+Enter and F11 switch full screen, Ctrl+F10 frees a captured
// mouse, F1 shows the help card, F2 the status bar, F12 takes a screenshot. None of them
// reaches the editor: neither the port nor the buffer sees the key, its repeats or its
// release.
bool frontEndKey(FrontEnd& fe, Machine& pc, const SDL_KeyboardEvent& key) {
    const SDL_Scancode code = key.keysym.scancode;
    const Uint16 mods = key.keysym.mod;
    const bool enter = code == SDL_SCANCODE_RETURN || code == SDL_SCANCODE_KP_ENTER;
    if (fe.overlay.helpShown) {
        if (!key.repeat) fe.overlay.helpShown = false;  // any key closes the card
        fe.picture.damaged = true;
    } else if ((enter && (mods & KMOD_ALT) != 0) || code == SDL_SCANCODE_F11) {
        if (!key.repeat) Pictures::toggleFullScreen(fe.picture);
    } else if (code == SDL_SCANCODE_F10 && (mods & KMOD_CTRL) != 0) {
        if (fe.mouseCaptured) setCaptured(fe, pc, false);
    } else if (code == SDL_SCANCODE_F1) {
        if (!key.repeat) fe.overlay.helpShown = fe.overlay.font != nullptr;
        fe.picture.damaged = true;
    } else if (code == SDL_SCANCODE_F2) {
        if (!key.repeat) fe.picture.barShown = !fe.picture.barShown;
        fe.picture.damaged = true;
    } else if (code == SDL_SCANCODE_F12) {
        if (!key.repeat) fe.screenshotWanted = true;
    } else {
        return false;
    }
    fe.swallowedKeys[code] = true;
    fe.dropText = true;
    return true;
}

void typeKey(FrontEnd& fe, Machine& pc, TypedKey key) {
    if (Keyboard::typeKey(pc, key) && !fe.frameLoopRunning) fe.startUpKeys.push_back(key);
}

void keyDown(FrontEnd& fe, Machine& pc, const SDL_KeyboardEvent& key) {
    const SDL_Scancode code = key.keysym.scancode;
    if (code < 0 || code >= SDL_NUM_SCANCODES) return;
    fe.dropText = false;
    if (frontEndKey(fe, pc, key)) return;
    if (fe.swallowedKeys[code]) {
        fe.dropText = true;
        return;
    }
    // The text of this key, if any, follows as a text event of its own.
    fe.textScan = KeyMap::textScanByte(code);
    const uint8_t make = KeyMap::portCode(code, key.keysym.sym, (key.keysym.mod & KMOD_CTRL) != 0);
    if (make == 0) return;
    // The keyboard flags follow Shift, Ctrl and Alt at once, as the PC's keyboard handler
    // does, however late the port shows them.
    Keyboard::trackShiftKeys(pc, make);
    if (!keysPulse(fe)) {
        Keyboard::receiveScanCode(pc, make);
    } else if (KeyMap::staysWhileHeld(code)) {
        forgetHeldRelease(fe, make);
        // A press waiting for its frame keeps the port; the flags already show this key.
        if (!key.repeat && !pressWaiting(fe)) {
            fe.portNext = make;
            fe.portNextStays = true;
        }
    } else if (!(key.repeat && code == SDL_SCANCODE_TAB)) {
        fe.portNext = make;
        fe.portNextStays = false;
    }
    const bool numLock = (key.keysym.mod & KMOD_NUM) != 0;
    const bool shift = (key.keysym.mod & KMOD_SHIFT) != 0;
    const TypedKey typed = KeyMap::typedKeyFor(code, numLock, shift);
    if (typed != 0) typeKey(fe, pc, typed);
}

void keyUp(FrontEnd& fe, Machine& pc, const SDL_KeyboardEvent& key) {
    const SDL_Scancode code = key.keysym.scancode;
    if (code < 0 || code >= SDL_NUM_SCANCODES) return;
    if (fe.swallowedKeys[code]) {
        fe.swallowedKeys[code] = false;
        return;
    }
    const uint8_t make = KeyMap::portCode(code, key.keysym.sym, (key.keysym.mod & KMOD_CTRL) != 0);
    if (make == 0) return;
    if (keysPulse(fe) && KeyMap::staysWhileHeld(code) && pressWaiting(fe) &&
        holdRelease(fe, make | ScanCodes::released))
        return;
    Keyboard::trackShiftKeys(pc, make | ScanCodes::released);
    if (!keysPulse(fe)) {
        Keyboard::receiveScanCode(pc, make | ScanCodes::released);
    } else if (KeyMap::staysWhileHeld(code)) {
        if (fe.portNext == make || pc.keyboardPort == make) {
            fe.portNext = make | ScanCodes::released;
            fe.portNextStays = true;
        }
    } else if (fe.portNext == 0 && fe.pulseOnPort != make && pc.keyboardPort == make) {
        // A key pressed while a question waited, held until now.
        fe.portNext = make | ScanCodes::released;
        fe.portNextStays = true;
    }
}

void textTyped(FrontEnd& fe, Machine& pc, const char* text) {
    if (fe.dropText) {
        fe.dropText = false;
        return;
    }
    for (const uint8_t character : CodePage437::typedText(text))
        typeKey(fe, pc, static_cast<TypedKey>(character | fe.textScan << 8));
}

bool overPicture(const FrontEnd& fe, int x, int y) {
    const WindowRect area = Pictures::windowArea(fe.picture);
    return x >= area.x && x < area.x + area.w && y >= area.y && y < area.y + area.h;
}

// The system pointer is hidden over the picture, where the editor draws its own, and shown
// beside it.
void pointerAt(FrontEnd& fe, int x, int y) {
    fe.pointerKnown = true;
    fe.pointerX = x;
    fe.pointerY = y;
    SDL_ShowCursor(overPicture(fe, x, y) ? SDL_DISABLE : SDL_ENABLE);
}

// Captured: motion in window coordinates becomes driver units in proportion to the
// picture's size, so that moving across the picture moves the drawn cursor across the
// screen at any window size. Fractions of a unit are kept for the next motion; at a range
// edge they are dropped.
void mouseMoved(FrontEnd& fe, Machine& pc, const SDL_MouseMotionEvent& motion) {
    if (!fe.options.captureMouse) {
        pointerAt(fe, motion.x, motion.y);
        return;
    }
    if (!fe.mouseCaptured) return;
    const WindowRect area = Pictures::windowArea(fe.picture);
    if (area.w <= 0 || area.h <= 0) return;
    const double x = pc.mouse.x + fe.fractionX + motion.xrel * mouseUnitsAcross / area.w;
    const double y = pc.mouse.y + fe.fractionY + motion.yrel * mouseUnitsDown / area.h;
    const int wholeX = static_cast<int>(std::floor(x));
    const int wholeY = static_cast<int>(std::floor(y));
    Mouse::moveTo(pc, wholeX, wholeY);
    fe.fractionX = pc.mouse.x == wholeX ? x - wholeX : 0.0;
    fe.fractionY = pc.mouse.y == wholeY ? y - wholeY : 0.0;
}

int buttonBit(Uint8 button) {
    switch (button) {
    case SDL_BUTTON_LEFT: return 1;
    case SDL_BUTTON_RIGHT: return 2;
    case SDL_BUTTON_MIDDLE: return 4;
    default: return 0;
    }
}

void buttonDown(FrontEnd& fe, Machine& pc, const SDL_MouseButtonEvent& button) {
    const int bit = buttonBit(button.button);
    if (bit == 0) return;
    if (fe.overlay.helpShown) {
        // The click that closes the card is not a click for the editor.
        fe.overlay.helpShown = false;
        fe.picture.damaged = true;
        fe.swallowedButtons |= bit;
        return;
    }
    if (fe.options.captureMouse) {
        if (!fe.mouseCaptured) {
            // The click that takes the mouse back is not a click for the editor.
            setCaptured(fe, pc, true);
            fe.swallowedButtons |= bit;
            return;
        }
    } else {
        pointerAt(fe, button.x, button.y);
        // A click beside the picture belongs to the desktop's pointer, not to the editor.
        if (!overPicture(fe, button.x, button.y)) {
            fe.swallowedButtons |= bit;
            return;
        }
    }
    if ((fe.swallowedButtons & bit) != 0) return;
    fe.buttonsHeld |= bit;
    Mouse::setButtons(pc, fe.buttonsHeld);
}

void buttonUp(FrontEnd& fe, Machine& pc, const SDL_MouseButtonEvent& button) {
    const int bit = buttonBit(button.button);
    if ((fe.swallowedButtons & bit) != 0) {
        fe.swallowedButtons &= ~bit;
        return;
    }
    fe.buttonsHeld &= ~bit;
    Mouse::setButtons(pc, fe.buttonsHeld);
}

void windowChanged(FrontEnd& fe, Machine& pc, const SDL_WindowEvent& window) {
    switch (window.event) {
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        // The first focus takes a captured mouse; later ones wait for a click into the window.
        if (fe.options.captureMouse && !fe.everFocused) setCaptured(fe, pc, true);
        fe.everFocused = true;
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        if (fe.mouseCaptured) setCaptured(fe, pc, false);
        fe.swallowedButtons = 0;
        for (bool& swallowed : fe.swallowedKeys) swallowed = false;
        // A key held while the focus went stays held on the port no longer.
        fe.portNext = fe.pulseOnPort = 0;
        for (FrontEnd::HeldRelease& held : fe.heldReleases) held = {};
        if (pc.keyboardPort != 0 && pc.keyboardPort < ScanCodes::released) Keyboard::receiveScanCode(pc, pc.keyboardPort | ScanCodes::released);
        Keyboard::releaseShiftKeys(pc);
        break;
    case SDL_WINDOWEVENT_CLOSE:
        fe.closeRequested = true;
        break;
    default:
        fe.picture.damaged = true;  // shown, exposed, resized, restored: draw it again
        break;
    }
}

}  // namespace

namespace FrontEnds {

void handle(FrontEnd& fe, Machine& pc, const SDL_Event& event) {
    switch (event.type) {
    case SDL_KEYDOWN: keyDown(fe, pc, event.key); break;
    case SDL_KEYUP: keyUp(fe, pc, event.key); break;
    case SDL_TEXTINPUT: textTyped(fe, pc, event.text.text); break;
    case SDL_MOUSEMOTION: mouseMoved(fe, pc, event.motion); break;
    case SDL_MOUSEBUTTONDOWN: buttonDown(fe, pc, event.button); break;
    case SDL_MOUSEBUTTONUP: buttonUp(fe, pc, event.button); break;
    case SDL_WINDOWEVENT: windowChanged(fe, pc, event.window); break;
    case SDL_QUIT: fe.closeRequested = true; break;
    default: break;
    }
}

void moveKeyPulse(FrontEnd& fe, Machine& pc) {
    letGoHeldReleases(fe, pc, false);
    if (fe.portNext != 0) {
        Keyboard::receiveScanCode(pc, fe.portNext);
        fe.pulseOnPort = fe.portNext < ScanCodes::released && !fe.portNextStays ? fe.portNext : 0;
        fe.portNext = 0;
    } else if (fe.pulseOnPort != 0) {
        if (pc.keyboardPort == fe.pulseOnPort) Keyboard::receiveScanCode(pc, fe.pulseOnPort | ScanCodes::released);
        fe.pulseOnPort = 0;
    }
    for (FrontEnd::HeldRelease& held : fe.heldReleases)
        if (held.breakCode != 0) held.pressShown = true;
}

void dropWaitingPress(FrontEnd& fe, Machine& pc) {
    fe.portNext = 0;
    letGoHeldReleases(fe, pc, true);
}

void setPointerTitle(FrontEnd& fe) {
    SDL_SetWindowTitle(fe.picture.window, fe.options.captureMouse ? freeTitle : pointerTitle);
}

bool pointerPosition(const FrontEnd& fe, const Machine& pc, int& x, int& y) {
    if (!fe.pointerKnown) return false;
    const WindowRect area = Pictures::windowArea(fe.picture);
    if (area.w <= 0 || area.h <= 0) return false;
    // The half pixel and the pixel of the screen under the pointer, then the editor's origin.
    const int64_t halfPixel = static_cast<int64_t>(fe.pointerX - area.x) * 2 * screenWidth / area.w;
    const int64_t pixelRow = static_cast<int64_t>(fe.pointerY - area.y) * screenHeight / area.h;
    const int64_t fromLeft = fe.pointerX < area.x ? -1 : halfPixel;  // left of the picture: past its edge
    const int64_t fromTop = fe.pointerY < area.y ? -1 : pixelRow;
    x = static_cast<int>(fromLeft - 2 * pc.mouse.drawOriginX);
    y = static_cast<int>(fromTop - pc.mouse.drawOriginY);
    return true;
}

}  // namespace FrontEnds
