#include "Arguments.h"

#include "CatalogueTool.h"

namespace cataloguetool {

std::optional<Arguments> parseArguments(const std::vector<std::string>& args,
                                        const std::set<std::string>& valueOptions,
                                        const char* command, std::FILE* err) {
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
    auto parsed = parseArguments(args, spec.valueOptions, spec.name, err);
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

} // namespace cataloguetool
