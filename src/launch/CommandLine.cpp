/*
 * Sets up a CLI11 app and turns the outcome of parsing it into one number: options are added
 * first, then the parse fills the caller's variables.
 */
#include "launch/CommandLine.h"

#include <iostream>

namespace CommandLine {

const char* version() { return TILEMAP13_VERSION; }

void setUp(CLI::App& app) {
    app.set_version_flag("--version", app.get_name() + " " + version(), "Print the version and end");
    app.set_help_flag("-h,--help", "Print this help and end");
}

void addUndoLimit(CLI::App& app, uint64_t& undoLimitBytes) {
    constexpr uint64_t mib = 1024 * 1024;
    // The callback runs during the parse, so undoLimitBytes must still exist then; without the
    // option it keeps the caller's value, which the help text shows as the default. The largest N,
    // 1048576, gives 2^40 bytes, which fits in 64 bits.
    app.add_option_function<uint64_t>(
           "--undo-mib", [&undoLimitBytes](const uint64_t& limit) { undoLimitBytes = limit * mib; },
           "The most memory that undo and redo keep, in MiB (default " + std::to_string(undoLimitBytes / mib) +
               "); 0 turns them off")
        ->check(CLI::Range(uint64_t{0}, uint64_t{1} << 20))
        ->type_name("N");
}

int parse(CLI::App& app, int argc, char** argv) {
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        // --help and --version arrive as "errors" whose status is 0.
        if (error.get_exit_code() == 0) return app.exit(error);
        // CLI11's own report takes two lines; one line that names --help is enough.
        std::cerr << app.get_name() << ": " << error.what() << " (" << app.get_name()
                  << " --help lists the options)\n";
        return 2;
    }
    // Negative, so it cannot be mistaken for an exit status.
    return -1;
}

}  // namespace CommandLine
