#pragma once
// Reading the project's README in tests that hold it to what the programs offer: one "## " section's
// text, and the names in backticks of its tables' first column.

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "Support/TestSupport.hpp"

namespace readme {

// The lines under the heading "## TITLE" up to the next "## " heading; empty when there is none.
inline std::string section(const std::string& title) {
    const char* source = std::getenv("WP_SOURCE_DIR");
    std::istringstream in(readFile(std::filesystem::path(source ? source : ".") / "README.md"));
    std::string line, text;
    bool inside = false;
    while (std::getline(in, line)) {
        if (line.rfind("## ", 0) == 0) {
            inside = line == "## " + title;
            continue;
        }
        if (inside) text += line + "\n";
    }
    return text;
}

// Every `…` span in the first cell of the table rows of text ("| `a B`, `c` | …" gives "a B", "c"),
// header and rule rows left out.
inline std::vector<std::string> firstColumnNames(const std::string& text) {
    std::vector<std::string> names;
    std::istringstream in(text);
    static const std::regex span("`([^`]+)`");
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("| ", 0) != 0) continue;
        const std::string cell = line.substr(2, line.find(" |", 1) - 2);
        for (std::sregex_iterator it(cell.begin(), cell.end(), span), end; it != end; ++it)
            names.push_back((*it)[1]);
    }
    return names;
}

}  // namespace readme
