// The keyboard controller's data port and the BIOS keyboard buffer.
#pragma once

#include <cstdint>

#include "pc/Machine.h"

namespace Keyboard {
// Front-end side: a key's make or break code arrives at port 60h.
void receiveScanCode(Machine& pc, uint8_t code);
// Front-end side: a typed key goes into the buffer; dropped when the buffer is full.
// Returns false when it was dropped.
bool typeKey(Machine& pc, TypedKey key);

// Editor side. Port 60h: the last scan code received. A checkpoint.
uint8_t readPort(Machine& pc);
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
