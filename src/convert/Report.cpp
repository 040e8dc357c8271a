/*
 * Turns a refusal into a thrown Refusal and prints nothing for it, while notes and warnings go
 * straight to standard error.
 */
#include "convert/Report.h"

#include <cstdio>

namespace Report {

void refuse(const std::string& message) { throw Refusal{message}; }

void note(const std::string& message) { std::fprintf(stderr, "tilemap13-convert: %s\n", message.c_str()); }

void warning(const std::string& message) {
    std::fprintf(stderr, "tilemap13-convert: warning: %s\n", message.c_str());
}

}  // namespace Report
