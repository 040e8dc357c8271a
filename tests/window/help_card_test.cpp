// The help card names every key a user needs, the undo keys with the rest.
#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

#include "window/HelpCard.h"

namespace {

// The keys of the card's key column: each line's names, parted at ", ".
std::vector<std::string> keyColumn() {
    std::vector<std::string> names;
    for (const HelpLine& line : HelpCard::lines) {
        const std::string keys = line.key;
        for (size_t from = 0; from < keys.size();) {
            const size_t at = keys.find(", ", from);
            names.push_back(keys.substr(from, at == std::string::npos ? std::string::npos : at - from));
            from = at == std::string::npos ? keys.size() : at + 2;
        }
    }
    return names;
}

TEST(HelpCard, NamesEveryCommandAndWindowKey) {
    const std::vector<std::string> names = keyColumn();
    for (const char* key : {"Tab", "arrows", "left / right button", "O / P", "Home / End", "PgUp / PgDn", "R", "E", "U",
                            "S / L", "Q", "Ctrl+Z", "Ctrl+Y", "Ctrl+Shift+Z", "F1", "F2", "F11", "Alt+Enter", "F12"})
        EXPECT_NE(std::find(names.begin(), names.end(), key), names.end()) << key << " is not on the card";
}

}  // namespace
