#pragma once

#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace cataloguetool {

// The words of one command: positional arguments, options that take a value and flags.
struct Arguments {
    std::vector<std::string> positional;
    std::map<std::string, std::string> options;
    std::set<std::string> flags;
    bool help = false;

    bool flag(const std::string& name) const { return flags.count(name) != 0; }

    std::optional<std::string> option(const std::string& name) const {
        const auto it = options.find(name);
        return it == options.end() ? std::nullopt : std::optional<std::string>(it->second);
    }
};

// Splits args; valueOptions are the options that take a value ("--table", "-o"), flagOptions
// those that stand alone ("--quiet"). Returns nullopt after printing the problem to err.
std::optional<Arguments> parseArguments(const std::vector<std::string>& args,
                                        const std::set<std::string>& valueOptions,
                                        const char* command, std::FILE* err,
                                        const std::set<std::string>& flagOptions = {});

// What a command takes, for parseCommand.
struct CommandSpec {
    const char* name;
    const char* help;
    std::set<std::string> valueOptions;
    std::size_t positionals;
    std::set<std::string> flagOptions = {};
};

// parseArguments, then --help (printed to out) and the count of positional arguments (the
// help printed to err when it is wrong). nullopt means the command is done: exitCode says how.
std::optional<Arguments> parseCommand(const CommandSpec& spec, const std::vector<std::string>& args,
                                      std::FILE* out, std::FILE* err, int& exitCode);

// The value of a number option from 1 to max, the fallback when it is not given; nullopt
// after saying what is wrong.
std::optional<std::size_t> numberOption(const Arguments& arguments, const char* name,
                                        std::size_t fallback, std::size_t max, const char* command,
                                        std::FILE* err);

} // namespace cataloguetool
