// Outputs for a console toolchain: raw entries to include in a ROM, and a named array.
#include <set>

#include "convert/MapData.h"

namespace {

constexpr int blockSize = 32;  // a screen block of the tile hardware holds 32 x 32 entries

// The low byte goes first whatever the byte order of the machine running this: entry 0x2405 is
// written as 05 24.
void appendLittleEndian(std::string& bytes, uint16_t entry) {
    bytes += static_cast<char>(entry & 0xFF);
    bytes += static_cast<char>(entry >> 8);
}

// Always gives four digits, so the columns of the array line up. Palette 2, flipH and tile 5 make
// 0x2000 + 0x400 + 5, which is written "0x2405".
std::string hexEntry(uint16_t entry) {
    static constexpr char digits[] = "0123456789ABCDEF";
    return {'0', 'x', digits[entry >> 12], digits[(entry >> 8) & 15], digits[(entry >> 4) & 15], digits[entry & 15]};
}

}  // namespace

namespace Toolchain {

// Without sections the cells follow one another row by row, two bytes each. With sections the
// output is a series of screen blocks, each complete before the next begins, and its size depends
// on the sections alone: 2 x 1 gives 2 x 2048 = 4096 bytes.
std::string binBytes(const MapData& map, const MapOptions& options) {
    std::string bytes;
    if (!options.sections) {
        bytes.reserve(map.cells.size() * 2);
        for (int y = 0; y < map.height; ++y, Progress::advance(options.progress, map.width))
            for (int x = 0; x < map.width; ++x) appendLittleEndian(bytes, mapEntryOf(map.at(x, y)));
        return bytes;
    }
    // Blocks go left to right, then down. For a map 40 cells wide, the second block covers columns
    // 32 to 63, and columns 40 to 63 become 0 entries. The range is tested before map.at is
    // called, and cells beyond the last section are not written.
    for (int by = 0; by < options.sectionsY; ++by)
        for (int bx = 0; bx < options.sectionsX; ++bx)
            for (int y = by * blockSize; y < (by + 1) * blockSize; ++y)
                for (int x = bx * blockSize; x < (bx + 1) * blockSize; ++x)
                    appendLittleEndian(bytes, x < map.width && y < map.height ? mapEntryOf(map.at(x, y)) : 0);
    return bytes;
}

// Tells whether the name can be used for the array in both C and C++, since the written files are
// meant to compile as either. That is why the set holds the keywords of both languages, and main
// as well.
bool validName(const std::string& name) {
    static const std::set<std::string> keywords = {
        "alignas", "alignof", "and", "and_eq", "asm", "auto", "bitand", "bitor", "bool", "break", "case", "catch",
        "char", "char8_t", "char16_t", "char32_t", "class", "compl", "concept", "const", "consteval", "constexpr",
        "constinit", "const_cast", "continue", "co_await", "co_return", "co_yield", "decltype", "default", "delete",
        "do", "double", "dynamic_cast", "else", "enum", "explicit", "export", "extern", "false", "float", "for",
        "friend", "goto", "if", "inline", "int", "long", "mutable", "namespace", "new", "noexcept", "not", "not_eq",
        "nullptr", "operator", "or", "or_eq", "private", "protected", "public", "register", "reinterpret_cast",
        "requires", "restrict", "return", "short", "signed", "sizeof", "static", "static_assert", "static_cast",
        "struct", "switch", "template", "this", "thread_local", "throw", "true", "try", "typedef", "typeid",
        "typename", "union", "unsigned", "using", "virtual", "void", "volatile", "wchar_t", "while", "xor", "xor_eq",
        "_Alignas", "_Alignof", "_Atomic", "_Bool", "_Complex", "_Generic", "_Imaginary", "_Noreturn",
        "_Static_assert", "_Thread_local", "main"};
    if (name.empty() || name.size() > 63 || keywords.count(name) != 0) return false;
    // A digit may not come first. The casts to unsigned char are needed because the character
    // functions are undefined for negative values, which a plain char can hold.
    if (!(std::isalpha(static_cast<unsigned char>(name[0])) || name[0] == '_')) return false;
    // Names starting with an underscore and a capital, or with two underscores, belong to the
    // compiler and its library.
    if (name[0] == '_' && name.size() > 1 && (name[1] == '_' || std::isupper(static_cast<unsigned char>(name[1]))))
        return false;
    for (char c : name)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
    return true;
}

// Declares the array that sourceText defines, so both must be given the same map size, name and
// header file.
std::string headerText(const MapData& map, const std::string& name, const std::string& headerFile) {
    std::string guard;
    // Each character that is not a letter or digit becomes an underscore: "my-map.h" gives
    // MY_MAP_H.
    for (char c : headerFile) guard += std::isalnum(static_cast<unsigned char>(c)) ? static_cast<char>(std::toupper(c)) : '_';
    // A macro name cannot begin with a digit, so "3d.h" gives MAP_3D_H.
    if (!guard.empty() && std::isdigit(static_cast<unsigned char>(guard[0]))) guard = "MAP_" + guard;
    const std::string w = std::to_string(map.width), h = std::to_string(map.height);
    return "/* " + name + ": a " + w + " x " + h + " map, one entry a cell, row by row:\n"
           "   palette << 12 | flipV << 11 | flipH << 10 | tile. Written by tilemap13-convert. */\n"
           "#ifndef " + guard + "\n#define " + guard + "\n\n"
           "#define " + name + "_WIDTH " + w + "\n#define " + name + "_HEIGHT " + h + "\n\n"
           "#ifdef __cplusplus\nextern \"C\" {\n#endif\n\n"
           "extern const unsigned short " + name + "[" + w + "*" + h + "];\n\n"
           "#ifdef __cplusplus\n}\n#endif\n\n#endif\n";
}

// The array is defined after its header's declaration, so that compiled as C++ it keeps the
// external C linkage that the declaration gives it (a const object alone would be internal).
std::string sourceText(const MapData& map, const std::string& name, const std::string& headerFile,
                       ProgressBar* progress) {
    // C++ is tested first, then C11, then the GNU attribute for older C; a compiler that matches
    // none gets the array without an alignment request. The specifier stands before const, a place
    // all three spellings accept.
    std::string text = "#include \"" + headerFile + "\"\n\n"
                       "/* Aligned to 4 bytes, so that a 32-bit copy of the entries may start at the array. */\n"
                       "#if defined(__cplusplus)\nalignas(4)\n"
                       "#elif defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L\n_Alignas(4)\n"
                       "#elif defined(__GNUC__)\n__attribute__((aligned(4)))\n#endif\n"
                       "const unsigned short " + name + "[" + std::to_string(map.width) + "*" +
                       std::to_string(map.height) + "] = {\n";
    // One line of text for each map row. The comma after the last entry is allowed in C and C++
    // initialisers.
    for (int y = 0; y < map.height; ++y, Progress::advance(progress, map.width)) {
        text += "   ";
        for (int x = 0; x < map.width; ++x) text += " " + hexEntry(mapEntryOf(map.at(x, y))) + ",";
        text += "\n";
    }
    return text + "};\n";
}

}  // namespace Toolchain
