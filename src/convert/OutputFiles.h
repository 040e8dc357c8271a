// Output files written aside and put in place only when every one of them is complete, so
// that a refusal or a failure never leaves a partly written file under the output's name.
#pragma once

#include <string>
#include <vector>

struct OutputFiles {
    struct Pending {
        std::string name;
        std::string bytes;
    };
    std::vector<Pending> files;
};

namespace Output {
// Queues a file; nothing is written yet.
void add(OutputFiles& out, const std::string& name, std::string bytes);
// Writes every queued file to a temporary name in its folder, syncs it and renames it over
// the target. A file that cannot be written is refused with its name and the system's reason,
// and the temporary files are removed.
void commit(OutputFiles& out);
// Reads a whole input file; refused with its name when it cannot be read.
std::string readInput(const std::string& name);
}  // namespace Output
