#pragma once
// ScriptRunner: runs a headless script, one step a line:
//   wait SECONDS | tap "TEXT" | tap-id "IDENTIFIER" | tap-at X Y | drag X1 Y1 X2 Y2 SECONDS |
//   type "TEXT" | key NAME | screenshot FILE.png | expect-text "TEXT" | expect-hand-off "TEXT" |
//   long-press X Y SECONDS | pinch X Y SCALE | background | foreground | terminate | open-url URL
// (key NAME presses one of HostActions::keyNames() in the focused field: Return submits it.)
// Coordinates are screen points; "#" starts a comment. The whole script is checked before it runs;
// the run stops at the first step that fails.

#include <string>
#include <vector>

#include "Host/Host.hpp"
#include "Host/HostActions.hpp"

struct ScriptStep {
    int line = 0;
    std::string verb;
    std::vector<std::string> words;  // arguments, quotes removed
    std::vector<double> numbers;     // the numeric arguments
};

class ScriptRunner {
public:
    // How long expect-text lets the application run on for its text before it fails.
    static constexpr double kExpectGraceSeconds = 5;

    explicit ScriptRunner(Host& host);

    // Parses a script; false with a message naming the line for a malformed one.
    static bool parse(const std::string& text, std::vector<ScriptStep>* steps, std::string* error);
    // The steps a script may use, in alphabetical order (what the README's table must list).
    static std::vector<std::string> stepNames();
    // Reads and runs a script file. 0 when every step passed; 1 when a step failed; 2 when the file
    // cannot be read or parsed. error gets the message.
    int runFile(const std::string& path, std::string* error);
    int run(const std::string& text, std::string* error);

private:
    bool runStep(const ScriptStep& step, std::string* error);

    Host& host_;
    HostActions actions_;
};
