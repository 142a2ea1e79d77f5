// Command-line options as one table per command, read and described by the
// same code: a command lists its options (those several commands share come
// from the helpers below) and gets parsing, errors and --help from here.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace panelhost {

struct Option {
    const char* name;
    const char* value;   // the value's placeholder in --help, or null for a flag
    const char* help;    // several lines: each after the first is indented under the first
    std::function<void(const char* value)> set;
    // Checks the value before `set` takes it: an error text to refuse it.
    std::function<std::string(const char* value)> check = nullptr;
};

// An option taking a whole number from `low` to `high` into `target`; any
// other value is refused as "NAME takes WHAT from LOW to HIGH, not 'V'".
Option number_option(const char* name, const char* value, const char* help, const char* what,
                     unsigned long long low, unsigned long long high, unsigned long long& target);

// `text` as a whole number from `low` to `high` (decimal digits only).
bool whole_number(const std::string& text, unsigned long long low, unsigned long long high,
                  unsigned long long& out);

// The options several commands take, setting the given strings.
Option module_option(std::string& module);
Option sim_root_option(std::string& sim_root);
// --fpu-precision 24|53|64: the x87 precision control the Windows hosts hold
// while the module is loaded and called (sys::set_fpu_precision).
Option fpu_precision_option();
Option jsbsim_option(std::string& program);      // with --flight SCRIPT
Option flight_root_option(std::string& root);    // with --flight SCRIPT
// --input udp:PORT and --input-from ADDR (repeatable): a switch interface's
// lines over UDP (core/udp_input.h), for the commands that take them.
Option input_option(std::string& input);
Option input_from_option(std::vector<std::string>& senders);

// Checks the simulator's folder and makes it the module's: an error text
// when it is not a folder; a warning printed when it holds no call-outs.
std::string use_sim_root(const std::string& command, const std::string& sim_root);

// The options part of a command's --help.
std::string describe_options(const std::vector<Option>& options);

// Reads argv[1..] against `options`; other arguments go to `positional`
// (which returns an error text to refuse one). Returns -1 to go on, or the
// exit status: 0 after --help (`usage` printed), 2 after an error (printed as
// "panelhost COMMAND: ...").
int parse_options(int argc, char** argv, const std::string& command, const std::vector<Option>& options,
                  const std::string& usage, const std::function<std::string(const char* arg)>& positional);

// A list of gauge names as an option gives it, "EADI,EHSI": the names in
// order, or an error text saying the form when a name is empty.
std::string gauge_names(const std::string& option, const std::string& text, std::vector<std::string>& names);

// The positional argument of a command that takes one scenario: it goes to
// `scenario`, and a second one is refused.
std::function<std::string(const char* arg)> one_scenario(std::string& scenario);

}  // namespace panelhost
