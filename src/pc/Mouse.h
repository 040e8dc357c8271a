// The mouse driver (interrupt 33h) with the functions the editor uses: 0 reset, 3 position
// and buttons, 7 horizontal range, 8 vertical range. Horizontal positions are in half pixels.
#pragma once

#include <cstdint>

struct Machine;

// The register block exchanged with the driver: the caller loads ax (function) and cx, dx
// (arguments); the driver stores all eight back.
struct MouseRegs {
    uint16_t ax = 0, bx = 0, cx = 0, dx = 0, bp = 0, si = 0, di = 0, flags = 0;
};

namespace Mouse {
// Editor side: one driver call. Function 3 begins a frame (the host's frameBegin) and is a
// checkpoint.
void call(Machine& pc, MouseRegs& regs);

// Editor side, with the ranges: the screen pixel where position (0, 0) is drawn. No function
// of the PC's driver; a front-end with an absolute pointer needs it to turn the place of the
// system pointer into a position.
void setDrawOrigin(Machine& pc, int x, int y);

// Front-end side: the position becomes (x, y) in driver units, kept inside the ranges.
void moveTo(Machine& pc, int x, int y);
// Front-end side: the buttons held (bit 0 left, bit 1 right).
void setButtons(Machine& pc, int buttons);
}  // namespace Mouse
