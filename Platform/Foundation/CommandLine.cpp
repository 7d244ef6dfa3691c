/*
 * Options are declared first, and parse() then checks argv against those declarations and stores
 * the given values as text by name. has() and value() read that store, while value() also falls
 * back on the declared default. helpText() walks the same declarations in the order they were
 * made. Declarations outlast a parse, but values and the error message start afresh with each one.
 */
#include "Foundation/CommandLine.hpp"

#include <sstream>

CommandLine::CommandLine(std::string program, std::string summary)
    : program_(std::move(program)), summary_(std::move(summary)) {
    flag("help", "show this text and exit");
}

void CommandLine::flag(const std::string& name, const std::string& help) {
    declared_.push_back(Declared{name, "", help, std::nullopt, true});
}

void CommandLine::option(const std::string& name, const std::string& valueName, const std::string& help,
                         std::optional<std::string> defaultValue) {
    declared_.push_back(Declared{name, valueName, help, std::move(defaultValue), false});
}

// The first declaration of a name wins. The pointer leads into declared_, so a later flag() or
// option() call may invalidate it.
const CommandLine::Declared* CommandLine::findDeclared(const std::string& name) const {
    for (const auto& s : declared_)
        if (s.name == name) return &s;
    return nullptr;
}

bool CommandLine::parse(int argc, const char* const* argv) {
    values_.clear();
    error_.clear();
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // A lone "--" has size 2 and is refused like a stray word.
        if (arg.rfind("--", 0) != 0 || arg.size() == 2) {
            error_ = "unexpected argument: " + arg;
            return false;
        }
        std::string name = arg.substr(2);
        std::optional<std::string> inlineValue;
        // Splits at the first '=' only: "--a=b=c" gives name "a" and value "b=c". The value is
        // copied before resize() cuts it off.
        if (auto eq = name.find('='); eq != std::string::npos) {
            inlineValue = name.substr(eq + 1);
            name.resize(eq);
        }
        const Declared* declared = findDeclared(name);
        if (!declared) {
            error_ = "unknown option: --" + name;
            return false;
        }
        if (declared->isFlag) {
            if (inlineValue) {
                error_ = "--" + name + " takes no value";
                return false;
            }
            values_[name] = "";
        } else if (inlineValue) {
            // A repeated option overwrites its earlier value.
            values_[name] = *inlineValue;
        } else if (i + 1 < argc) {
            // The next argument is taken whatever it looks like, even with leading dashes; ++i
            // keeps the loop from reading it again.
            values_[name] = argv[++i];
        } else {
            error_ = "--" + name + " needs a value (" + declared->valueName + ")";
            return false;
        }
    }
    return true;
}

std::string CommandLine::helpText() const {
    std::ostringstream out;
    out << "Usage: " << program_ << " [options]\n" << summary_ << "\n\nOptions:\n";
    for (const auto& s : declared_) {
        std::string left = "  --" + s.name + (s.isFlag ? "" : " " + s.valueName);
        out << left;
        // Help starts at column 26: "  --help" is 8 characters, so 18 spaces follow. Longer names
        // push the help onto its own line.
        if (left.size() < 26)
            out << std::string(26 - left.size(), ' ');
        else
            out << "\n" << std::string(26, ' ');
        out << s.help;
        if (s.defaultValue) out << " (default: " << *s.defaultValue << ")";
        out << "\n";
    }
    return out.str();
}

// True only for names given in argv; a default does not count.
bool CommandLine::has(const std::string& name) const {
    return values_.count(name) != 0;
}

std::optional<std::string> CommandLine::value(const std::string& name) const {
    if (auto it = values_.find(name); it != values_.end()) return it->second;
    if (auto declared = findDeclared(name)) return declared->defaultValue;
    return std::nullopt;
}
