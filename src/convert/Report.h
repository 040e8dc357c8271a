// How the converter talks to its user: one line on standard error per refusal, note or
// warning, each starting with the program's name.
#pragma once

#include <string>

// A refused input: the message says what and where. main prints it and ends with status 1.
struct Refusal {
    std::string message;
};

namespace Report {
// Throws the refusal.
[[noreturn]] void refuse(const std::string& message);
// A fact the user should know about a conversion that went ahead (a colour chosen, cells
// changed); printed at once.
void note(const std::string& message);
void warning(const std::string& message);
}  // namespace Report
