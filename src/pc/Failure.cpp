/*
 * Turns errno values and out-of-range arithmetic into the numeric codes that RuntimeFailure
 * carries, and codes into console text. codeForErrno only returns a code, while toInt16,
 * roundToInt16 and divide throw theirs through raise. Nothing here keeps state, so calls may come
 * in any order.
 */
#include "pc/Failure.h"

#include <cerrno>
#include <cmath>

namespace Failure {

const char* text(int code) {
    switch (code) {
    case 5: return "Illegal function call";
    case 6: return "Overflow";
    case 7: return "Out of memory";
    case 9: return "Subscript out of range";
    case 11: return "Division by zero";
    case 52: return "Bad file name or number";
    case 53: return "File not found";
    case 55: return "File already open";
    case 57: return "Device I/O error";
    case 61: return "Disk full";
    case 62: return "Input past end of file";
    case 63: return "Bad record number";
    case 64: return "Bad file name";
    case 67: return "Too many files";
    case 70: return "Permission denied";
    case 71: return "Disk not ready";
    case 72: return "Disk-media error";
    case 75: return "Path/File access error";
    case 76: return "Path not found";
    default: return "Unprintable error";
    }
}

void raise(int code) { throw RuntimeFailure{static_cast<int16_t>(code)}; }

// An errno value without a case, 0 included, gives 57.
int16_t codeForErrno(int err) {
    switch (err) {
    case ENOENT: return 53;
    case ENOTDIR: return 76;
    case EISDIR: return 75;
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY: return 70;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return 61;
    case ENAMETOOLONG:
    case EINVAL:
    case EILSEQ: return 64;
    case EMFILE:
    case ENFILE: return 67;
    case ENOMEM: return 7;
    case ENXIO:
    case ENODEV: return 71;
    case ELOOP: return 75;
    default: return 57;
    }
}

}  // namespace Failure

int16_t toInt16(int64_t value) {
    if (value < -32768 || value > 32767) Failure::raise(6);
    return static_cast<int16_t>(value);
}

// Halves go to even in the default rounding mode: 2.5 gives 2, 3.5 gives 4. The cast needs a value
// that fits int64_t.
int64_t roundHalfEven(double value) { return static_cast<int64_t>(std::nearbyint(value)); }

int16_t roundToInt16(double value) {
    // These wide bounds only keep the cast defined. toInt16 applies the exact limit after
    // rounding: 32767.4 passes as 32767, 32767.5 becomes 32768 and fails.
    if (!(value > -40000.0 && value < 40000.0)) Failure::raise(6);  // also NaN
    return toInt16(roundHalfEven(value));
}

double divide(double a, int b) {
    if (b == 0) Failure::raise(11);
    return a / b;
}
