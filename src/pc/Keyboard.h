// The keyboard controller's data port and the BIOS keyboard buffer.
#pragma once

#include <cstdint>

#include "pc/Machine.h"

// The bits of the BIOS keyboard flags that the keyboard's interrupt handler keeps from the
// make and break codes of Shift (42, 54), Ctrl (29) and Alt (56). Both Ctrl keys and both Alt
// keys share a bit: the right ones send the same last byte after their prefix E0h.
namespace ShiftFlag {
constexpr uint8_t rightShift = 0x01;
constexpr uint8_t leftShift = 0x02;
constexpr uint8_t ctrl = 0x04;
constexpr uint8_t alt = 0x08;
}  // namespace ShiftFlag

namespace Keyboard {
// Front-end side: a key's make or break code arrives at port 60h; the keyboard flags follow
// it (trackShiftKeys).
void receiveScanCode(Machine& pc, uint8_t code);
// Front-end side: the keyboard flags take a make or break code without the port showing it,
// for a front-end that shows a key on the port later than it went down or up. Codes of keys
// other than Shift, Ctrl and Alt change nothing.
void trackShiftKeys(Machine& pc, uint8_t code);
// Front-end side: every Shift, Ctrl and Alt key counts as up (the keyboard went elsewhere).
void releaseShiftKeys(Machine& pc);
// Front-end side: a typed key goes into the buffer; dropped when the buffer is full.
// Returns false when it was dropped.
bool typeKey(Machine& pc, TypedKey key);

// Editor side. Port 60h: the last scan code received. A checkpoint.
uint8_t readPort(Machine& pc);
// The keyboard flags: ShiftFlag bits of the keys held now.
inline uint8_t shiftFlags(const Machine& pc) { return pc.shiftFlags; }
// Takes one typed key out of the buffer without waiting; false when it was empty.
bool takeKey(Machine& pc, TypedKey& key);
// Waits for one typed character without echo. An extended key gives two characters: 0
// (or 0xE0), then its scan code.
uint8_t readChar(Machine& pc);
// Waits until the buffer holds a key (through the host) and takes it. Without a host that
// can wait, no key can ever come: the run ends (ProgramEnd with status 0).
TypedKey waitKey(Machine& pc);
// Discards every typed key waiting in the buffer and the second character of an extended
// key that readChar has half delivered.
void flush(Machine& pc);
}  // namespace Keyboard
