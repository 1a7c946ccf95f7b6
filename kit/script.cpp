// Scripted input for headless runs: one event a line, applied at the start of a presented frame,
// or ("play MS EVENT") when the play screen reports a play clock of at least MS. Also the capture
// frame list. A line that cannot be read stops the run at start-up, so a typo never passes silently.
#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "kit/files.h"
#include "kit/frame_internal.h"
#include "kit/script_clock.h"

namespace kitf {
namespace {

// Script progress kept between calls, one instance reached through S().
struct ScriptState {
    std::vector<ScriptEvent> frameEvents;   // stably sorted by frame
    // Index of the first frame event not yet applied. Frame events before it have been applied.
    size_t nextFrameEvent = 0;
    std::vector<ScriptEvent> playEvents;    // file order
    // Index of the next play event to consider. Play events are taken strictly in order.
    size_t nextPlayEvent = 0;
    // Time of the last play event fired, -1 when no play is running. A negative play clock sets it
    // back to -1.
    double lastPlayFiredMs = -1;            // within the current play
    bool closeRequested = false;
};

// A function-local static, built on first use.
ScriptState& S() {
    static ScriptState state;
    return state;
}

// Milliseconds of a "play" line: digits with an optional decimal fraction ("1234", "1234.5").
bool ParseMs(const std::string& text, double& out) {
    // Digits and at most one inner point. This refuses the signs, exponents and spaces that strtod
    // alone would accept. Example: "1234.5" gives 1234.5, while ".5", "5." and "1.2.3" are
    // refused.
    if (text.empty() || text.find_first_not_of("0123456789.") != std::string::npos) return false;
    if (text.front() == '.' || text.back() == '.' || std::count(text.begin(), text.end(), '.') > 1) return false;
    out = std::strtod(text.c_str(), nullptr);
    return true;
}

bool ParseInt(const std::string& text, int64_t& out) {
    // The whole text must be read as a base-10 integer, so "12x" fails. strtoll accepts a sign, so
    // "-3" parses and the callers check the range.
    if (text.empty()) return false;
    char* end = nullptr;
    const long long v = std::strtoll(text.c_str(), &end, 10);
    if (end == nullptr || *end != '\0') return false;
    out = v;
    return true;
}

std::string Trim(const std::string& s) {
    const size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos) return "";
    const size_t b = s.find_last_not_of(" \t\r");
    // Example: "  10 key down A\r" gives "10 key down A".
    return s.substr(a, b - a + 1);
}

// Reads the event part of a line (after FRAME or after "play MS"). rest is the untouched remainder,
// for the text event whose string runs to the end of the line.
bool ParseEvent(std::istringstream& words, const std::string& rest, ScriptEvent& ev, std::string& error) {
    std::string kind;
    words >> kind;
    std::vector<std::string> args;
    if (kind == "text") {
        // rest starts after the frame number or play time, and the word "text" was just read
        // there.
        const size_t at = rest.find("text");
        std::string text = rest.substr(at + 4);
        // One space or tab after "text" separates it from the string. Any more belong to the
        // string. Example: "5 text  hi" types " hi".
        if (!text.empty() && (text[0] == ' ' || text[0] == '\t')) text.erase(0, 1);
        while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.pop_back();
        ev.action = ScriptAction::Text;
        ev.text = text;
        return true;
    }
    for (std::string w; words >> w;) args.push_back(w);
    if (kind == "key") {
        if (args.size() != 2 || (args[0] != "down" && args[0] != "up")) {
            error = "expected \"key down NAME\" or \"key up NAME\"";
            return false;
        }
        const int code = KitScanCodeByName(args[1]);
        // KitScanCodeByName answers below zero for a name it does not know.
        if (code < 0) {
            error = "unknown key name \"" + args[1] + "\"";
            return false;
        }
        ev.action = args[0] == "down" ? ScriptAction::KeyDown : ScriptAction::KeyUp;
        ev.value = code;
        return true;
    }
    if (kind == "pad") {
        int64_t n = 0;
        if (args.size() != 2 || (args[0] != "down" && args[0] != "up") || !ParseInt(args[1], n) || n < 1 || n > 28) {
            error = "expected \"pad down N\" or \"pad up N\" with N from 1 to 28";
            return false;
        }
        ev.action = args[0] == "down" ? ScriptAction::PadDown : ScriptAction::PadUp;
        ev.value = int(n);
        return true;
    }
    if (kind == "hat") {
        int64_t angle = 0;
        if (args.size() != 1 || !ParseInt(args[0], angle) || angle < -1 || angle >= 36000) {
            error = "expected \"hat ANGLE\" with ANGLE -1 or 0 to 35999";
            return false;
        }
        ev.action = ScriptAction::Hat;
        ev.value = int(angle);
        return true;
    }
    if (kind == "mouse") {
        if (!args.empty() && args[0] == "move") {
            int64_t x = 0, y = 0;
            if (args.size() != 3 || !ParseInt(args[1], x) || !ParseInt(args[2], y)) {
                error = "expected \"mouse move X Y\"";
                return false;
            }
            ev.action = ScriptAction::MouseMove;
            ev.x = int(x);
            ev.y = int(y);
            return true;
        }
        if (args.size() != 2 || (args[0] != "down" && args[0] != "up") || (args[1] != "left" && args[1] != "right")) {
            error = "expected \"mouse move X Y\", \"mouse down left|right\" or \"mouse up left|right\"";
            return false;
        }
        ev.action = args[0] == "down" ? ScriptAction::MouseDown : ScriptAction::MouseUp;
        ev.value = args[1] == "left" ? kKitMouseLeft : kKitMouseRight;
        return true;
    }
    if (kind == "close" && args.empty()) {
        ev.action = ScriptAction::Close;
        return true;
    }
    // An empty kind means the line held a time and nothing after it.
    error = kind.empty() ? "missing event" : "unknown event \"" + kind + "\"";
    return false;
}

// stampMs: the moment the change counts as read (KitNow milliseconds).
void Apply(const ScriptEvent& ev, double stampMs) {
    // The stamp is set first, so the input handler takes the change as read at stampMs.
    SetInputStamp(stampMs);
    switch (ev.action) {
        case ScriptAction::KeyDown: InputKeyEvent(ev.value, true, false); break;
        case ScriptAction::KeyUp: InputKeyEvent(ev.value, false, false); break;
        case ScriptAction::PadDown: InputPadButton(ev.value, true); break;
        case ScriptAction::PadUp: InputPadButton(ev.value, false); break;
        case ScriptAction::Hat: InputPadHat(ev.value); break;
        case ScriptAction::MouseMove: InputMouseMove(ev.x, ev.y); break;
        case ScriptAction::MouseDown: InputMouseButton(ev.value, true); break;
        case ScriptAction::MouseUp: InputMouseButton(ev.value, false); break;
        case ScriptAction::Text: InputText(ev.text); break;
        // Only a flag. ScriptCloseRequested reports it to the main loop.
        case ScriptAction::Close: S().closeRequested = true; break;
    }
}

}  // namespace

// Parses the whole script text. Blank lines and lines starting with # are skipped. Each event
// records its line number. One bad line fails the whole script: events are cleared and error names
// the line and its text.
ScriptParse ParseInputScript(const std::string& text) {
    ScriptParse result;
    std::istringstream lines(text);
    std::string raw;
    int lineNumber = 0;
    while (std::getline(lines, raw)) {
        ++lineNumber;
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        const std::string trimmed = Trim(raw);
        if (trimmed.empty() || trimmed[0] == '#') continue;
        // A comment may follow an event, except after "text", whose string is the rest of the line.
        std::istringstream probe(trimmed);
        std::string first, second, third;
        probe >> first >> second >> third;
        // "text" is the second word on a frame line and the third on a play line. Example: "10
        // text a#b" types "a#b", while "10 key down A # x" loses its comment.
        const bool isText = second == "text" || third == "text";
        std::string line = trimmed;
        if (!isText) {
            const size_t hash = line.find('#');
            if (hash != std::string::npos) line = Trim(line.substr(0, hash));
        }
        std::istringstream words(line);
        ScriptEvent ev;
        ev.line = lineNumber;
        std::string head;
        words >> head;
        std::string error;
        int64_t at = 0;
        if (head == "play") {
            std::string ms;
            words >> ms;
            double atMs = 0;
            if (!ParseMs(ms, atMs)) {
                error = "expected \"play MS EVENT\" with MS a number of milliseconds";
            } else {
                ev.onPlayClock = true;
                ev.atMs = atMs;
                // Searching from 4 skips "play". Example: in "play 1500 key down A", ms is "1500"
                // and the rest passed on is " key down A".
                const size_t msPos = line.find(ms, 4);
                ParseEvent(words, line.substr(msPos + ms.size()), ev, error);
            }
        } else if (!ParseInt(head, at) || at < 0) {
            error = "expected a frame number or \"play\" at the start";
        } else {
            ev.at = at;
            // head stands at the start of the trimmed line, so the event text begins right after
            // it.
            ParseEvent(words, line.substr(head.size()), ev, error);
        }
        if (!error.empty()) {
            result.error = "input script line " + std::to_string(lineNumber) + ": " + error + ": \"" + trimmed + "\"";
            result.events.clear();
            return result;
        }
        result.events.push_back(ev);
    }
    return result;
}

bool ScriptLoad(const std::string& path, std::string& error) {
    ScriptReset();
    const std::optional<std::string> text = ReadWholeFile(path);
    if (!text) {
        error = "cannot read the input script " + path;
        return false;
    }
    ScriptParse parsed = ParseInputScript(*text);
    if (!parsed.error.empty()) {
        error = path + ": " + parsed.error;
        return false;
    }
    ScriptState& s = S();
    // Play events keep file order. Frame events are sorted stably, so events of the same frame
    // stay in file order.
    for (ScriptEvent& ev : parsed.events) (ev.onPlayClock ? s.playEvents : s.frameEvents).push_back(std::move(ev));
    std::stable_sort(s.frameEvents.begin(), s.frameEvents.end(),
                     [](const ScriptEvent& a, const ScriptEvent& b) { return a.at < b.at; });
    return true;
}

// Applies every frame event due at or before frame, so a frame number that is skipped still has
// its events applied, all stamped with the present time.
void ScriptApplyFrame(int64_t frame) {
    ScriptState& s = S();
    while (s.nextFrameEvent < s.frameEvents.size() && s.frameEvents[s.nextFrameEvent].at <= frame) {
        Apply(s.frameEvents[s.nextFrameEvent], NowMs());
        ++s.nextFrameEvent;
    }
}

// Back to an empty script: no events and no close requested.
void ScriptReset() { S() = ScriptState(); }

bool ScriptCloseRequested() { return S().closeRequested; }

bool CaptureList::Contains(int64_t frame) const {
    // every:N matches the multiples of N, frame 0 included.
    if (every > 0) return frame % every == 0;
    return std::binary_search(frames.begin(), frames.end(), frame);
}

// Accepts "every:N" with N above 0, or a comma list of frame numbers from 0 up. The list is sorted
// for Contains' binary search; duplicates stay. Example: "30, 10,20" gives 10, 20, 30. An empty
// list or any bad part fails.
bool ParseCaptureList(const std::string& text, CaptureList& out) {
    out = CaptureList();
    if (text.rfind("every:", 0) == 0) {
        int64_t n = 0;
        if (!ParseInt(text.substr(6), n) || n <= 0) return false;
        out.every = n;
        return true;
    }
    std::istringstream parts(text);
    for (std::string part; std::getline(parts, part, ',');) {
        int64_t n = 0;
        if (!ParseInt(Trim(part), n) || n < 0) return false;
        out.frames.push_back(n);
    }
    std::sort(out.frames.begin(), out.frames.end());
    return !out.frames.empty();
}

}  // namespace kitf

using namespace kitf;

namespace {

// Fires the play lines due at playClockMs, each stamped at stampOf(its time).
template <typename StampOf>
void FirePlayEvents(int64_t playClockMs, const StampOf& stampOf) {
    ScriptState& s = S();
    // A negative play clock means no play is running.
    if (playClockMs < 0) {
        s.lastPlayFiredMs = -1;
        return;
    }
    // In file order; an event whose time lies before one already fired in this play waits for the next play.
    while (s.nextPlayEvent < s.playEvents.size()) {
        const ScriptEvent& ev = s.playEvents[s.nextPlayEvent];
        // Stops at the first event not yet due, or at one earlier than the last fired. Example:
        // events at 100 then 50, clock at 120: 100 fires and 50 stops the loop.
        if (ev.atMs > double(playClockMs) || ev.atMs < s.lastPlayFiredMs) break;
        s.lastPlayFiredMs = ev.atMs;
        Apply(ev, stampOf(ev.atMs));
        ++s.nextPlayEvent;
    }
}

}  // namespace

void KitScriptPlayClock(int64_t playClockMs) {
    // Each is stamped with the moment its own play clock time stood for: this frame's clock
    // reading less the time since.
    const double now = NowMs();
    // Example: clock at 1000 ms, now 5000 ms, event at 980 ms: stamped 4980.
    FirePlayEvents(playClockMs, [&](double atMs) { return now - (double(playClockMs) - atMs); });
}

void KitScriptScaledPlayClock(int64_t playClockMs, double clockZeroKitMs, int32_t speedPercent) {
    // Kit milliseconds per play-clock millisecond. A speed of zero or below counts as 100.
    // Example: speed 50 gives 2, so an event at 1000 ms is stamped clockZeroKitMs + 2000.
    const double kitMsPerClockMs = 100.0 / (speedPercent > 0 ? speedPercent : 100);
    FirePlayEvents(playClockMs, [&](double atMs) { return clockZeroKitMs + atMs * kitMsPerClockMs; });
}
