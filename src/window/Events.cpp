// Desktop events into the emulated PC: keys onto the keyboard port and into the keyboard
// buffer, relative mouse motion into the mouse driver, and the window's own events.
#include <cmath>

#include "pc/CodePage437.h"
#include "pc/Keyboard.h"
#include "pc/Mouse.h"
#include "window/FrontEnd.h"
#include "window/KeyMap.h"

namespace {

constexpr const char* capturedTitle = "tilemap13 - Ctrl+F10 frees the mouse";
constexpr const char* freeTitle = "tilemap13 - click into the window to take the mouse";
// The driver counts half pixels across the 320-pixel screen and pixels down it.
constexpr double mouseUnitsAcross = 2.0 * screenWidth;
constexpr double mouseUnitsDown = screenHeight;
constexpr uint8_t breakBit = 0x80;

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

// Alt+Enter and F11 switch full screen, Ctrl+F10 frees the mouse. None of them reaches the
// editor: neither the port nor the buffer sees the key, its repeats or its release.
bool frontEndKey(FrontEnd& fe, Machine& pc, const SDL_KeyboardEvent& key) {
    const SDL_Scancode code = key.keysym.scancode;
    const Uint16 mods = key.keysym.mod;
    const bool enter = code == SDL_SCANCODE_RETURN || code == SDL_SCANCODE_KP_ENTER;
    if ((enter && (mods & KMOD_ALT) != 0) || code == SDL_SCANCODE_F11) {
        if (!key.repeat) Pictures::toggleFullScreen(fe.picture);
    } else if (code == SDL_SCANCODE_F10 && (mods & KMOD_CTRL) != 0) {
        if (fe.mouseCaptured) setCaptured(fe, pc, false);
    } else {
        return false;
    }
    fe.swallowedKeys[code] = true;
    return true;
}

void keyDown(FrontEnd& fe, Machine& pc, const SDL_KeyboardEvent& key) {
    const SDL_Scancode code = key.keysym.scancode;
    if (code < 0 || code >= SDL_NUM_SCANCODES) return;
    if (frontEndKey(fe, pc, key) || fe.swallowedKeys[code]) return;
    // The text of this key, if any, follows as a text event of its own.
    fe.textScan = KeyMap::textScanByte(code);
    const uint8_t make = KeyMap::makeCode(code);
    if (make == 0) return;
    Keyboard::receiveScanCode(pc, make);
    const bool numLock = (key.keysym.mod & KMOD_NUM) != 0;
    const bool shift = (key.keysym.mod & KMOD_SHIFT) != 0;
    const TypedKey typed = KeyMap::typedKeyFor(code, numLock, shift);
    if (typed != 0) Keyboard::typeKey(pc, typed);
}

void keyUp(FrontEnd& fe, Machine& pc, const SDL_KeyboardEvent& key) {
    const SDL_Scancode code = key.keysym.scancode;
    if (code < 0 || code >= SDL_NUM_SCANCODES) return;
    if (fe.swallowedKeys[code]) {
        fe.swallowedKeys[code] = false;
        return;
    }
    const uint8_t make = KeyMap::makeCode(code);
    if (make != 0) Keyboard::receiveScanCode(pc, make | breakBit);
}

void textTyped(FrontEnd& fe, Machine& pc, const char* text) {
    for (const uint8_t character : CodePage437::typedText(text))
        Keyboard::typeKey(pc, static_cast<TypedKey>(character | fe.textScan << 8));
}

// Motion in window coordinates becomes driver units in proportion to the picture's size,
// so that moving across the picture moves the drawn cursor across the screen at any window
// size. Fractions of a unit are kept for the next motion; at a range edge they are dropped.
void mouseMoved(FrontEnd& fe, Machine& pc, const SDL_MouseMotionEvent& motion) {
    if (!fe.mouseCaptured) return;
    const SDL_Rect area = Pictures::windowArea(fe.picture);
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
    if (!fe.mouseCaptured) {
        // The click that takes the mouse back is not a click for the editor.
        setCaptured(fe, pc, true);
        fe.swallowedButtons |= bit;
        return;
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
        // The first focus takes the mouse; later ones wait for a click into the window.
        if (!fe.everFocused) setCaptured(fe, pc, true);
        fe.everFocused = true;
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        if (fe.mouseCaptured) setCaptured(fe, pc, false);
        fe.swallowedButtons = 0;
        for (bool& swallowed : fe.swallowedKeys) swallowed = false;
        // A key held while the focus went stays held on the port no longer.
        if (pc.keyboardPort != 0 && pc.keyboardPort < breakBit) Keyboard::receiveScanCode(pc, pc.keyboardPort | breakBit);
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

}  // namespace FrontEnds
