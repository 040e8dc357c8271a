/*
 * Answers driver calls through the register block, using the position, ranges and buttons in
 * pc.mouse that the front-end side updates. Range changes and moves both end in keepInside, so the
 * position stays within the current limits. Unhandled function numbers leave the registers as they
 * were.
 */
#include "pc/Mouse.h"

#include <algorithm>

#include "pc/Machine.h"

namespace {
void keepInside(MouseDriver& mouse) {
    mouse.x = std::clamp(mouse.x, mouse.minX, mouse.maxX);
    mouse.y = std::clamp(mouse.y, mouse.minY, mouse.maxY);
}
}  // namespace

namespace Mouse {

void call(Machine& pc, MouseRegs& regs) {
    MouseDriver& mouse = pc.mouse;
    switch (regs.ax) {
    case 0:  // reset: pointer hidden, centred, full ranges of the 320 x 200 mode
        {
            // A reset does not release the buttons, so those held down survive it.
            const int held = mouse.buttons;
            mouse = MouseDriver{};
            mouse.buttons = held;
        }
        regs.ax = 0xFFFF;
        regs.bx = 2;
        break;
    case 3:
        if (pc.host.frameBegin) pc.host.frameBegin(pc);
        // Both calls may feed new input, so the registers are filled only afterwards.
        checkpoint(pc);
        regs.bx = static_cast<uint16_t>(mouse.buttons & 7);
        regs.cx = static_cast<uint16_t>(mouse.x);
        regs.dx = static_cast<uint16_t>(mouse.y);
        break;
    case 7:
    case 8: {
        // Limits are signed: 0xFFFF means -1. Swapping reversed limits keeps low <= high, which
        // std::clamp requires.
        int low = static_cast<int16_t>(regs.cx), high = static_cast<int16_t>(regs.dx);
        if (low > high) std::swap(low, high);
        if (regs.ax == 7) {
            mouse.minX = low;
            mouse.maxX = high;
        } else {
            mouse.minY = low;
            mouse.maxY = high;
        }
        keepInside(mouse);
        break;
    }
    default:
        break;
    }
}

void moveTo(Machine& pc, int x, int y) {
    pc.mouse.x = x;
    pc.mouse.y = y;
    keepInside(pc.mouse);
}

void setDrawOrigin(Machine& pc, int x, int y) {
    pc.mouse.drawOriginX = x;
    pc.mouse.drawOriginY = y;
}

void setButtons(Machine& pc, int buttons) { pc.mouse.buttons = buttons & 7; }

}  // namespace Mouse
