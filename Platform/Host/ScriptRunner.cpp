/*
 * Runs a text script against a Host. parse() checks the whole text first, so a malformed script
 * fails before any step has run. run() then registers poll() as a run-loop input source and keeps
 * the host running until the steps are used up, one fails or the host stops. poll() carries out
 * steps through runStep() and parks those that may need time in awaited_, which it tries again
 * through runAwaitedStep() until a deadline. The result is 0 for success, 1 for a failed step and
 * 2 for a script that cannot be read or parsed.
 */
#include "Host/ScriptRunner.hpp"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

#include "Foundation/HandOff.hpp"
#include "Foundation/WorkInFlight.hpp"
#include "UIKit/CAAnimationClock.hpp"
#include "UIKit/UIApplication.hpp"

namespace {

// When word is true the step takes exactly one text and numbers is not looked at.
struct Shape {
    int numbers;  // numeric arguments
    bool word;    // one text argument instead
};

// The numbers keep the order runStep() reads them in: drag is from x, from y, to x, to y, seconds;
// long-press is x, y, seconds; pinch is x, y, scale.
const std::map<std::string, Shape>& verbs() {
    static const std::map<std::string, Shape> table = {
        {"wait", {1, false}},           {"tap", {0, true}},         {"tap-at", {2, false}},
        {"drag", {5, false}},           {"type", {0, true}},        {"screenshot", {0, true}},
        {"expect-text", {0, true}},     {"long-press", {3, false}}, {"pinch", {3, false}},
        {"background", {0, false}},     {"foreground", {0, false}}, {"terminate", {0, false}},
        {"open-url", {0, true}},        {"key", {0, true}},         {"tap-id", {0, true}},
        {"expect-hand-off", {0, true}}, {"settle", {1, false}},
    };
    return table;
}

// Splits a line into words; "..." is one word with \" and \\ escapes.
bool tokenize(const std::string& line, std::vector<std::string>* words, std::string* error) {
    // For example, tap "say \"hi\"" # greet gives two words: tap, and say "hi" with its inner
    // quotes.
    std::size_t i = 0;
    while (i < line.size()) {
        if (std::isspace(static_cast<unsigned char>(line[i]))) {
            ++i;
            continue;
        }
        // A # starts a comment only where a word could begin: a#b stays one word, and a # inside
        // quotes is text.
        if (line[i] == '#') break;
        std::string word;
        if (line[i] == '"') {
            ++i;
            // Tells a closing quote from the end of the line, since both end the loop below.
            bool closed = false;
            while (i < line.size()) {
                const char c = line[i++];
                if (c == '"') {
                    closed = true;
                    break;
                }
                // The character after a backslash is taken as it stands, so \n gives the letter n
                // and not a line break.
                if (c == '\\' && i < line.size())
                    word += line[i++];
                else
                    word += c;
            }
            if (!closed) {
                *error = "unterminated quote";
                return false;
            }
        } else {
            while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i]))) word += line[i++];
        }
        // Empty quotes push an empty word, which counts as an argument.
        words->push_back(word);
    }
    return true;
}

bool number(const std::string& word, double* out) {
    char* end = nullptr;
    const double v = std::strtod(word.c_str(), &end);
    // The whole word must be a finite number: 1.5s leaves a rest and is refused, as are inf, nan
    // and 1e999, which overflows.
    if (word.empty() || end != word.c_str() + word.size() || !std::isfinite(v)) return false;
    *out = v;
    return true;
}

}  // namespace

// The names come out in alphabetical order, because the map is sorted by verb.
std::vector<std::string> ScriptRunner::stepNames() {
    std::vector<std::string> names;
    for (const auto& [verb, shape] : verbs()) names.push_back(verb);
    return names;
}

// Gestures wait through pause(), so the application keeps running between their touches.
ScriptRunner::ScriptRunner(Host& host) : host_(host), actions_([this](double s) { pause(s); }) {}

// The loop turned here calls poll() again, which sees the count and starts no step in the middle
// of a gesture. A count, unlike a flag, survives one pause inside another.
void ScriptRunner::pause(double seconds) {
    ++pausing_;
    host_.runFor(seconds);
    --pausing_;
}

// Stops at the first bad line; the steps of the lines before it are then already in *steps, so a
// caller must go by the result.
bool ScriptRunner::parse(const std::string& text, std::vector<ScriptStep>* steps, std::string* error) {
    std::istringstream in(text);
    std::string line;
    int lineNumber = 0;
    while (std::getline(in, line)) {
        ++lineNumber;
        // getline leaves the carriage return of a CRLF script at the end of the line.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::vector<std::string> words;
        std::string problem;
        if (!tokenize(line, &words, &problem)) {
            *error = "line " + std::to_string(lineNumber) + ": " + problem;
            return false;
        }
        // Blank and comment lines are dropped but still counted, so messages name the line as an
        // editor shows it.
        if (words.empty()) continue;
        ScriptStep step;
        step.line = lineNumber;
        step.verb = words[0];
        step.words.assign(words.begin() + 1, words.end());
        auto shape = verbs().find(step.verb);
        if (shape == verbs().end()) {
            *error = "line " + std::to_string(lineNumber) + ": unknown step \"" + step.verb + "\"";
            return false;
        }
        const std::size_t wanted = shape->second.word ? 1 : std::size_t(shape->second.numbers);
        if (step.words.size() != wanted) {
            *error = "line " + std::to_string(lineNumber) + ": " + step.verb + " takes " +
                     std::to_string(wanted) + (wanted == 1 ? " argument" : " arguments");
            return false;
        }
        // Checked here so that a misspelt key is reported before the script touches the
        // application.
        if (step.verb == "key") {
            const auto& names = HostActions::keyNames();
            if (std::find(names.begin(), names.end(), step.words[0]) == names.end()) {
                std::string known;
                for (const auto& name : names) known += (known.empty() ? "" : ", ") + name;
                *error = "line " + std::to_string(lineNumber) + ": unknown key \"" + step.words[0] + "\" (" +
                         known + ")";
                return false;
            }
        }
        if (!shape->second.word) {
            for (const auto& w : step.words) {
                double v;
                if (!number(w, &v)) {
                    *error = "line " + std::to_string(lineNumber) + ": \"" + w + "\" is not a number";
                    return false;
                }
                step.numbers.push_back(v);
            }
            // In these four verbs the last number is the duration. Coordinates may be negative, so
            // only that one is tested.
            if (!step.numbers.empty() &&
                (step.verb == "wait" || step.verb == "settle" || step.verb == "drag" ||
                 step.verb == "long-press") &&
                step.numbers.back() < 0) {
                *error = "line " + std::to_string(lineNumber) + ": a duration cannot be negative";
                return false;
            }
            // The third number is there, because the argument count was checked above.
            if (step.verb == "pinch" && step.numbers[2] <= 0) {
                *error = "line " + std::to_string(lineNumber) + ": the pinch scale must be positive";
                return false;
            }
        }
        steps->push_back(std::move(step));
    }
    return true;
}

int ScriptRunner::runFile(const std::string& path, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *error = "cannot read the script " + path;
        return 2;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return run(text.str(), error);
}

int ScriptRunner::run(const std::string& text, std::string* error) {
    std::vector<ScriptStep> steps;
    std::string problem;
    if (!parse(text, &steps, &problem)) {
        *error = "script " + problem;
        return 2;
    }
    auto& loop = RunLoop::main();
    steps_ = std::move(steps);
    next_ = 0;
    // The first step is due at once, on the first poll.
    resumeAt_ = loop.now();
    failure_.clear();
    awaited_.reset();
    // poll() clears this when the steps run out or one fails. The loop below looks at it between
    // slices that last until the next step is due, but no longer than kIdleSlice.
    active_ = true;
    // The steps are the host's input: they are taken wherever the loop spins, also while the
    // application waits inside a step by running the loop itself.
    const RunLoop::HookId source = loop.addInputSource([this] { poll(); }, Host::kInputInterval);
    while (active_ && !host_.stopped()) host_.runFor(std::clamp(resumeAt_ - loop.now(), 0.0, kIdleSlice));
    // The source captures this and reads steps_, so it goes before the steps are cleared.
    loop.removeInputSource(source);
    active_ = false;
    awaited_.reset();
    steps_.clear();
    // A host that stopped before the last step, as after terminate, leaves no failure and so
    // counts as success.
    if (!failure_.empty()) {
        *error = failure_;
        return 1;
    }
    return 0;
}

void ScriptRunner::poll() {
    // A step that is still delivering its own touches or pausing between them keeps the next one back.
    auto& loop = RunLoop::main();
    // Tested again before each step, because the one before may have moved the clock, set a later
    // resumeAt_ or stopped the host.
    while (active_ && pausing_ == 0 && !actions_.midGesture() && !host_.stopped() && loop.now() >= resumeAt_) {
        if (awaited_) {
            // An awaited step holds the next one back without holding the loop.
            std::string problem;
            // Tried before the deadline is looked at, so a poll that comes late on a busy machine
            // still gives the step a last chance.
            if (!runAwaitedStep(awaited_->step, &problem)) {
                if (loop.now() < awaited_->deadline) {
                    resumeAt_ = loop.now() + kExpectInterval;
                    return;
                }
                // A settle step only bounds its wait; the others fail.
                if (awaited_->step.verb != "settle") {
                    failure_ = "script line " + std::to_string(awaited_->step.line) + ": " +
                               awaited_->step.verb + ": " + problem;
                    active_ = false;
                    return;
                }
            }
            // The step is settled, so the next one may start in this same poll.
            awaited_.reset();
            continue;
        }
        if (next_ >= steps_.size()) {
            active_ = false;
            return;
        }
        // next_ moves on before the step runs: if the application turns the loop itself while
        // handling the step's last touch, the nested poll() must take the following step and not
        // this one again.
        const ScriptStep& step = steps_[next_++];
        if (step.verb == "wait") {
            // Only the due time is set, and the loop condition does the waiting: wait 2 taken at
            // 10.0 holds back every step until 12.0.
            resumeAt_ = loop.now() + step.numbers[0];
            continue;
        }
        if (step.verb == "expect-text") {
            // The text may come a little later than the script's own waits allow on a busy machine:
            // looked for after the application's next turn, then every kExpectInterval, for
            // kExpectGraceSeconds at most.
            awaited_ = Awaited{step, loop.now() + kExpectGraceSeconds};
            return;
        }
        if (step.verb == "settle") {
            // Looks counted for an earlier settle must not help this one.
            quietLooks_ = 0;
            awaited_ = Awaited{step, loop.now() + step.numbers[0]};
            return;
        }
        std::string problem;
        if (runStep(step, &problem)) continue;
        // Trying again is harmless, because a tap that reports failure has sent no touch. Other
        // steps that fail end the script at once.
        if (step.verb == "tap" || step.verb == "tap-id") {
            // A tap whose text or view is not there yet is tried again as the application runs on.
            awaited_ = Awaited{step, loop.now() + kExpectGraceSeconds};
            resumeAt_ = loop.now() + kExpectInterval;
            return;
        }
        failure_ = "script line " + std::to_string(step.line) + ": " + step.verb + ": " + problem;
        active_ = false;
        return;
    }
}

// False means not yet; poll() decides whether to try again, go on or fail.
bool ScriptRunner::runAwaitedStep(const ScriptStep& step, std::string* error) {
    if (step.verb == "settle") {
        // Quiet on two looks in a row: a chain's step that ends as it starts the next is not a gap.
        // A running animation is not quiet either: a view in flight takes no touches.
        const bool quiet = WorkInFlight::count() == 0 && !CAAnimationClock::shared().isRunning();
        // One busy look starts the count over: quiet, busy, quiet, quiet counts 1, 0, 1, 2 and
        // passes on the fourth look.
        quietLooks_ = quiet ? quietLooks_ + 1 : 0;
        return quietLooks_ >= 2;
    }
    // A parked tap is carried out in full here, so true means the touches have been sent.
    if (step.verb != "expect-text") return runStep(step, error);
    if (HostActions::isTextVisible(step.words[0])) return true;
    *error = "\"" + step.words[0] + "\" is not visible";
    return false;
}

bool ScriptRunner::runStep(const ScriptStep& s, std::string* error) {
    // The indexes below rely on parse() having fixed the number of arguments for each verb.
    const auto& n = s.numbers;
    if (s.verb == "tap") {
        // The failed tap does not say why, so the text is looked up again to tell a covered or
        // moving view from a missing one.
        if (!actions_.tapText(s.words[0])) {
            *error = HostActions::isTextVisible(s.words[0])
                         ? "a finger cannot reach \"" + s.words[0] + "\" (a view over it, or it is in flight)"
                         : "no visible view shows \"" + s.words[0] + "\"";
            return false;
        }
    } else if (s.verb == "tap-id") {
        if (!actions_.tapIdentifier(s.words[0])) {
            *error = "no visible view has the identifier \"" + s.words[0] + "\"";
            return false;
        }
    } else if (s.verb == "tap-at")
        actions_.tapAt({n[0], n[1]});
    else if (s.verb == "drag")
        actions_.drag({n[0], n[1]}, {n[2], n[3]}, n[4]);
    else if (s.verb == "type")
        actions_.type(s.words[0]);
    else if (s.verb == "key")
        actions_.key(s.words[0]);
    else if (s.verb == "screenshot")
        return host_.writeScreenshot(s.words[0], error);
    else if (s.verb == "expect-hand-off") {
        // Gives the loop a turn, so that work already due can run before the list is read. The
        // argument is a prefix: tel: matches a recorded tel:123.
        pause(0);
        const auto urls = HandOff::recordedURLs();
        if (std::none_of(urls.begin(), urls.end(),
                         [&](const std::string& url) { return url.starts_with(s.words[0]); })) {
            *error = "no hand-off to \"" + s.words[0] + "...\"";
            return false;
        }
    } else if (s.verb == "long-press")
        actions_.longPress({n[0], n[1]}, n[2]);
    else if (s.verb == "pinch")
        actions_.pinch({n[0], n[1]}, n[2]);
    else if (s.verb == "background")
        actions_.background();
    else if (s.verb == "foreground")
        actions_.foreground();
    else if (s.verb == "terminate")
        actions_.terminate();
    else if (s.verb == "open-url")
        actions_.openURL(s.words[0]);
    // Steps without a check of their own end here as successes; open-url passes whether or not the
    // application handled the address.
    return true;
}
