#include "Arguments.h"

#include "CatalogueTool.h"

namespace cataloguetool {

std::optional<Arguments> parseArguments(const std::vector<std::string>& args,
                                        const std::set<std::string>& valueOptions,
                                        const char* command, std::FILE* err,
                                        const std::set<std::string>& flagOptions) {
    Arguments parsed;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& word = args[i];
        if (word == "--help" || word == "-h") {
            parsed.help = true;
        } else if (valueOptions.count(word) != 0) {
            if (i + 1 >= args.size()) {
                std::fprintf(err, "paperdesk-catalogue %s: %s needs a value\n", command,
                             word.c_str());
                return std::nullopt;
            }
            parsed.options[word] = args[++i];
        } else if (flagOptions.count(word) != 0) {
            parsed.flags.insert(word);
        } else if (word.size() > 1 && word[0] == '-') {
            std::fprintf(err, "paperdesk-catalogue %s: unknown option '%s'\n", command,
                         word.c_str());
            return std::nullopt;
        } else {
            parsed.positional.push_back(word);
        }
    }
    return parsed;
}

std::optional<Arguments> parseCommand(const CommandSpec& spec, const std::vector<std::string>& args,
                                      std::FILE* out, std::FILE* err, int& exitCode) {
    auto parsed = parseArguments(args, spec.valueOptions, spec.name, err, spec.flagOptions);
    if (!parsed) {
        exitCode = kExitUsage;
        return std::nullopt;
    }
    if (parsed->help) {
        std::fputs(spec.help, out);
        exitCode = kExitOk;
        return std::nullopt;
    }
    if (parsed->positional.size() != spec.positionals) {
        std::fputs(spec.help, err);
        exitCode = kExitUsage;
        return std::nullopt;
    }
    return parsed;
}

std::optional<std::size_t> numberOption(const Arguments& arguments, const char* name,
                                        std::size_t fallback, std::size_t max, const char* command,
                                        std::FILE* err) {
    const auto given = arguments.option(name);
    if (!given) {
        return fallback;
    }
    std::size_t value = 0;
    bool valid = !given->empty() && given->size() <= 12;
    for (const char c : *given) {
        valid = valid && c >= '0' && c <= '9';
        value = value * 10 + static_cast<std::size_t>(c - '0');
    }
    if (!valid || value < 1 || value > max) {
        std::fprintf(err, "paperdesk-catalogue %s: %s takes a number from 1 to %zu\n", command,
                     name, max);
        return std::nullopt;
    }
    return value;
}

} // namespace cataloguetool
