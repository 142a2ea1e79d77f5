// Every file a panelhost command reads whole (scenarios, --vars, the guide's
// texts) is read here, by one rule: it must be a regular file (a pipe or a
// device such as /dev/zero would make the command wait or read for ever) of
// at most a stated size, and a read that fails says so, naming the file.
#pragma once

#include <cstddef>
#include <string>

namespace panelhost {

// Why `path` cannot be read as an input file ("" when it can): missing, a
// folder, a pipe, a device. `what` names it in the message ("the scenario file").
std::string input_problem(const std::string& path, const std::string& what);

// Reads the whole of `path` into *text; false with *error ("FILE: why; fix")
// when it is not a regular file, is larger than `max_bytes` or cannot be read.
bool read_input_file(const std::string& path, const std::string& what, std::size_t max_bytes, std::string* text,
                     std::string* error);

}  // namespace panelhost
