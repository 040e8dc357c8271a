#include "launch/CommandLine.h"

#include <iostream>

namespace CommandLine {

const char* version() { return TILEMAP13_VERSION; }

void setUp(CLI::App& app) {
    app.set_version_flag("--version", app.get_name() + " " + version(), "Print the version and end");
    app.set_help_flag("-h,--help", "Print this help and end");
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
    return -1;
}

}  // namespace CommandLine
