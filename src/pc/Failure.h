// Run-time failures and the end of the program.
//
// A failing service throws RuntimeFailure with its code. Retry::run (pc/Retry.h) hands it
// to the failure handler, which may run the failed step again; without a handler it ends
// the program after its text is printed. ProgramEnd ends the program with an exit status.
#pragma once

#include <cstdint>

struct RuntimeFailure {
    int16_t code = 0;
};

// A failure that no recovery menu may take: the program ends after printing its text.
struct FatalFailure {
    int16_t code = 0;
};

// Thrown to end the program: status 0 when the editor ended by itself, 1 after a failure.
struct ProgramEnd {
    int status = 0;
};

namespace Failure {
// The console text of a failure code ("File not found" for 53, ...); "Unprintable error" for
// codes without a text of their own.
const char* text(int code);

// Throws RuntimeFailure(code).
[[noreturn]] void raise(int code);

// The failure code for a C library errno value of a file operation.
int16_t codeForErrno(int err);
}  // namespace Failure

// 16-bit integer arithmetic of the editor: a result outside -32768..32767 is failure 6.
int16_t toInt16(int64_t value);

// A non-integer value turned into a 16-bit integer: nearest, halves to even; failure 6 when
// the result does not fit.
int16_t roundToInt16(double value);

// a / b for the editor's formulas: failure 11 "Division by zero" when b is 0 (a tile size of
// 0 from a map file).
double divide(double a, int b);

// Nearest integer, halves to even, without a range check.
int64_t roundHalfEven(double value);
