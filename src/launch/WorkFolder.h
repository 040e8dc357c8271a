// The folder a program works in: the editor reads and writes every file (tileset, map file,
// exports, the work file) by a name relative to it.
#pragma once

#include <string>

namespace WorkFolder {
// The folder the window program works in when started from the desktop menu: tilemap13/
// in the user's home folder.
std::string desktopFolder();

// The examples installed beside the program (share/tilemap13/examples/ under the
// installation's prefix), found from where the running program lies.
std::string installedExamples();

// Makes folder the working folder. False, with the reason in `reason`, when it cannot.
bool enter(const std::string& folder, std::string& reason);

// Creates folder with a copy of the files in examples, unless folder already exists. False,
// with the reason in `message`, when the folder cannot be made or filled; true with a note
// in `message` when there are no examples to copy, so the new folder is empty.
bool createWithExamples(const std::string& folder, const std::string& examples, std::string& message);
}  // namespace WorkFolder
