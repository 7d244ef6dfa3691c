#pragma once
// ScriptRunner: runs a headless script, one step a line:
//   wait SECONDS | tap "TEXT" | tap-id "IDENTIFIER" | tap-at X Y | drag X1 Y1 X2 Y2 SECONDS |
//   type "TEXT" | key NAME | screenshot FILE.png | expect-text "TEXT" | expect-hand-off "TEXT" |
//   long-press X Y SECONDS | pinch X Y SCALE | background | foreground | terminate | open-url URL |
//   settle SECONDS
// (key NAME presses one of HostActions::keyNames() in the focused field: Return submits it.)
// Coordinates are screen points; "#" starts a comment. The whole script is checked before it runs;
// the run stops at the first step that fails. The steps are the host's input: the next one is taken
// wherever the run loop spins, so a step goes on while the application waits inside an earlier one
// by running the loop (a Live Photo being built), as a person's taps would. expect-text, tap and
// tap-id wait for their text or view to show, as a person would before tapping, for
// kExpectGraceSeconds at most: a script's own waits then only need to be about right. settle waits
// until the application has no work in flight (WorkInFlight) and no animation runs, for SECONDS at
// most, and never fails: before a tap-at on what a screen loads, it stands for the time a person
// waits for the screen.

#include <optional>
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
    // How long expect-text, tap and tap-id let the application run on for their text or view before
    // they fail, and how often they look meanwhile.
    static constexpr double kExpectGraceSeconds = 5;
    static constexpr double kExpectInterval = 0.1;

    explicit ScriptRunner(Host& host);

    // Parses a script; false with a message naming the line for a malformed one.
    static bool parse(const std::string& text, std::vector<ScriptStep>* steps, std::string* error);
    // The steps a script may use, in alphabetical order (what the README's table must list).
    static std::vector<std::string> stepNames();
    // Reads and runs a script file. 0 when every step passed; 1 when a step failed; 2 when the file
    // cannot be read or parsed. error gets the message.
    int runFile(const std::string& path, std::string* error);
    int run(const std::string& text, std::string* error);

    // The longest the runner lets the loop run between two looks at its next step.
    static constexpr double kIdleSlice = 0.05;

private:
    // Takes the steps that are due; the host's input source while a script runs.
    void poll();
    bool runStep(const ScriptStep& step, std::string* error);
    // One look for an awaited step: expect-text's text, a tap that finds its target and lands, or a
    // settle step's quiet.
    bool runAwaitedStep(const ScriptStep& step, std::string* error);
    // Lets the application run within a step (between a gesture's touches, while a text is awaited).
    void pause(double seconds);

    Host& host_;
    HostActions actions_;
    std::vector<ScriptStep> steps_;
    std::size_t next_ = 0;
    double resumeAt_ = 0;  // a wait step holds the next step back until then
    int pausing_ = 0;
    bool active_ = false;
    std::string failure_;
    struct Awaited {
        ScriptStep step;
        double deadline;
    };
    std::optional<Awaited> awaited_;  // a step looking for its text or view, or a settle step
    int quietLooks_ = 0;              // a settle step's looks in a row that found no work in flight
};
