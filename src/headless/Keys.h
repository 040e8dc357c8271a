// The keys a script names: scan codes of set 1 and what each key types into the keyboard
// buffer (a TypedKey holds the character in its low byte and the scan code in its high byte).
#pragma once

#include <cstdint>
#include <string_view>

#include "pc/Machine.h"

struct KeyInfo {
    uint8_t makeCode = 0;
    TypedKey typed = 0;   // the key put into the buffer once by a press; 0 when it types nothing
};

namespace Keys {
// A key by its name (A..Z, 0..9, ENTER, ..., KP0..KP9) or by a decimal make code 0..127.
// A key given by its code types nothing. False for any other word.
bool lookUp(std::string_view word, KeyInfo& key);

// The typed key for one code page 437 character of a `type` step: the character with the
// scan code of the key of a US keyboard that types it, or scan code 0 where no key does.
TypedKey typedCharacter(uint8_t character);
}  // namespace Keys
