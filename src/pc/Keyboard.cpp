#include "pc/Keyboard.h"

namespace {
constexpr uint8_t breakBit = 0x80;

uint8_t flagOfKey(uint8_t makeCode) {
    switch (makeCode) {
    case 42: return ShiftFlag::leftShift;
    case 54: return ShiftFlag::rightShift;
    case 29: return ShiftFlag::ctrl;
    case 56: return ShiftFlag::alt;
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
    const uint8_t flag = flagOfKey(code & ~breakBit);
    if ((code & breakBit) != 0) pc.shiftFlags &= static_cast<uint8_t>(~flag);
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
    for (int i = 1; i < buffer.count; ++i) buffer.keys[i - 1] = buffer.keys[i];
    --buffer.count;
    return true;
}

TypedKey waitKey(Machine& pc) {
    TypedKey key = 0;
    for (;;) {
        checkpoint(pc);
        if (takeKey(pc, key)) return key;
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
    if (character == 0 || character == 0xE0) pc.pendingSecondByte = key >> 8;
    return character;
}

}  // namespace Keyboard
