// The tables of docs/ that are contracts users read, cell by cell, so that a
// test can hold them to the tables in the code.
#pragma once

#include <fstream>
#include <string>
#include <vector>

namespace docs {

// The rows of the Markdown table whose header line starts with `header` in
// the page `path` (below the source folder): each row's cells, trimmed, code
// quotes taken off a cell that is one code span. Empty when the page or the
// table is missing.
inline std::vector<std::vector<std::string>> documented_table(const std::string& path, const std::string& header) {
    std::ifstream in(std::string(COCKPIT_SOURCE_DIR) + "/" + path);
    std::vector<std::vector<std::string>> rows;
    std::string line;
    bool in_table = false;
    while (std::getline(in, line)) {
        if (!in_table) {
            in_table = line.rfind(header, 0) == 0;
            continue;
        }
        if (line.rfind("|---", 0) == 0)
            continue;
        if (line.rfind("| ", 0) != 0)
            break;
        std::vector<std::string> cells;
        for (std::size_t at = 1; at < line.size();) {
            std::size_t end = line.find(" |", at);
            if (end == std::string::npos)
                break;
            std::string cell = line.substr(at, end - at);
            cell.erase(0, cell.find_first_not_of(' '));
            if (cell.size() >= 2 && cell.front() == '`' && cell.back() == '`' &&
                cell.find('`', 1) == cell.size() - 1)
                cell = cell.substr(1, cell.size() - 2);
            cells.push_back(cell);
            at = end + 2;
        }
        rows.push_back(cells);
    }
    return rows;
}

}  // namespace docs
