#pragma once

#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace cataloguetool {

// The words of one command: positional arguments and options that take a value.
struct Arguments {
    std::vector<std::string> positional;
    std::map<std::string, std::string> options;
    bool help = false;

    std::optional<std::string> option(const std::string& name) const {
        const auto it = options.find(name);
        return it == options.end() ? std::nullopt : std::optional<std::string>(it->second);
    }
};

// Splits args; valueOptions are the options that take a value ("--table", "-o"). Returns
// nullopt after printing the problem to err.
std::optional<Arguments> parseArguments(const std::vector<std::string>& args,
                                        const std::set<std::string>& valueOptions,
                                        const char* command, std::FILE* err);

// What a command takes, for parseCommand.
struct CommandSpec {
    const char* name;
    const char* help;
    std::set<std::string> valueOptions;
    std::size_t positionals;
};

// parseArguments, then --help (printed to out) and the count of positional arguments (the
// help printed to err when it is wrong). nullopt means the command is done: exitCode says how.
std::optional<Arguments> parseCommand(const CommandSpec& spec, const std::vector<std::string>& args,
                                      std::FILE* out, std::FILE* err, int& exitCode);

} // namespace cataloguetool
