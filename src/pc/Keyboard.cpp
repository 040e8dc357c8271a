/*
 * Carries key input along two separate paths. Scan codes overwrite one port byte and update the
 * shift flags, while typed keys queue in keyBuffer, oldest first, until takeKey removes them,
 * directly or through waitKey and readChar. Reading the port does not consume its byte.
 */
#include "pc/Keyboard.h"

#include "pc/Failure.h"
#include "pc/ScanCodes.h"

namespace {
uint8_t flagOfKey(uint8_t makeCode) {
    switch (makeCode) {
    case ScanCodes::leftShift: return ShiftFlag::leftShift;
    case ScanCodes::rightShift: return ShiftFlag::rightShift;
    case ScanCodes::control: return ShiftFlag::ctrl;
    case ScanCodes::alt: return ShiftFlag::alt;
    default: return 0;
    }
}
}  // namespace

namespace Keyboard {

void receiveScanCode(Machine& pc, uint8_t code) {
    trackShiftKeys(pc, code);
    pc.keyboardPort = code;
}

void trackShiftKeys(Machine& pc, uint8_t code) {
    // Break code 170 loses its top bit and becomes 42, left Shift. Other keys give flag 0, which
    // changes nothing either way.
    const uint8_t flag = flagOfKey(code & ~ScanCodes::released);
    if ((code & ScanCodes::released) != 0) pc.shiftFlags &= static_cast<uint8_t>(~flag);
    else pc.shiftFlags |= flag;
}

void releaseShiftKeys(Machine& pc) { pc.shiftFlags = 0; }

bool typeKey(Machine& pc, TypedKey key) {
    KeyBuffer& buffer = pc.keyBuffer;
    if (buffer.count == keyBufferSize) return false;
    buffer.keys[buffer.count++] = key;
    return true;
}

uint8_t readPort(Machine& pc) {
    checkpoint(pc);
    return pc.keyboardPort;
}

bool takeKey(Machine& pc, TypedKey& key) {
    KeyBuffer& buffer = pc.keyBuffer;
    if (buffer.count == 0) return false;
    key = buffer.keys[0];
    // Moving the rest down keeps the oldest key at index 0.
    for (int i = 1; i < buffer.count; ++i) buffer.keys[i - 1] = buffer.keys[i];
    --buffer.count;
    return true;
}

TypedKey waitKey(Machine& pc) {
    TypedKey key = 0;
    for (;;) {
        // Polling comes before the buffer is looked at, so a key typed during the poll is taken
        // without waiting.
        checkpoint(pc);
        if (takeKey(pc, key)) return key;
        // Without a front-end no key can ever come.
        if (pc.host.waitInput == nullptr) throw ProgramEnd{0};
        pc.host.waitInput(pc);
    }
}

uint8_t readChar(Machine& pc) {
    if (pc.pendingSecondByte >= 0) {
        const uint8_t second = static_cast<uint8_t>(pc.pendingSecondByte);
        pc.pendingSecondByte = -1;
        return second;
    }
    const TypedKey key = waitKey(pc);
    const uint8_t character = key & 0xFF;
    // Key 0x4800 gives 0 now and 0x48 on the next call, ahead of any buffered key.
    if (character == 0 || character == 0xE0) pc.pendingSecondByte = key >> 8;
    return character;
}

void flush(Machine& pc) {
    pc.keyBuffer.count = 0;
    pc.pendingSecondByte = -1;
}

}  // namespace Keyboard
