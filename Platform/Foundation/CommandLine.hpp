#pragma once
// A small command-line option parser shared by the executables: "--name VALUE", "--name=VALUE" and
// flags, with a generated --help text.

#include <map>
#include <optional>
#include <string>
#include <vector>

class CommandLine {
public:
    CommandLine(std::string program, std::string summary);

    void flag(const std::string& name, const std::string& help);
    void option(const std::string& name, const std::string& valueName, const std::string& help,
                std::optional<std::string> defaultValue = std::nullopt);

    // False with error() set for an unknown option, a missing value or a stray argument.
    bool parse(int argc, const char* const* argv);
    const std::string& error() const { return error_; }
    std::string helpText() const;

    bool has(const std::string& name) const;
    std::optional<std::string> value(const std::string& name) const;

private:
    struct Declared {
        std::string name, valueName, help;
        std::optional<std::string> defaultValue;
        bool isFlag;
    };
    const Declared* findDeclared(const std::string& name) const;

    std::string program_, summary_, error_;
    std::vector<Declared> declared_;
    std::map<std::string, std::string> values_;
};
