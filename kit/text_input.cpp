// Text entry: inputs with a byte limit measured on the Shift_JIS form, typed text and the input
// method's composition from the window (or the script), Enter to confirm, Esc to cancel when
// allowed, and the usual editing keys. The window's text input runs only while an input is active.
#include <algorithm>

#include "kit/frame_internal.h"
#include "kit/text_encoding.h"
#include "kit/text_input_select.h"

namespace kitf {
namespace {

// One input slot; used false marks a slot that is free or was freed. maxBytes bounds the CP932
// size of the whole text, not the UTF-8 size.
struct TextInput {
    bool used = false;
    int maxBytes = 0;
    bool cancelAllowed = false;
    bool singleByteOnly = false;
    bool digitsOnly = false;
    std::string text;   // UTF-8
    int cursor = 0;     // byte offset into text
    int state = 0;      // 0 editing, 1 confirmed, 2 cancelled
    bool selected = false;   // the whole text is selected: typing replaces it
};

// active holds a handle, not an index; -1 means no input.
struct TextInputState {
    std::vector<TextInput> inputs;   // handle = index + 1
    int active = -1;
    KitImeState ime;
};

// A single shared state created on first use; TextInputReset replaces it wholesale.
TextInputState& TI() {
    static TextInputState state;
    return state;
}

TextInput* Find(int handle) {
    TextInputState& s = TI();
    if (handle < 1 || handle > int(s.inputs.size())) return nullptr;
    TextInput& in = s.inputs[size_t(handle - 1)];
    return in.used ? &in : nullptr;
}

TextInput* Active() {
    TextInput* in = Find(TI().active);
    // Confirmed or cancelled inputs no longer count as active, so keys and typed text stop
    // reaching them.
    return (in != nullptr && in->state == 0) ? in : nullptr;
}

int CharLength(unsigned char lead) {
    if (lead < 0x80) return 1;
    if ((lead >> 5) == 6) return 2;
    if ((lead >> 4) == 14) return 3;
    if ((lead >> 3) == 30) return 4;
    // Continuation bytes and invalid leads count as one byte, so callers always advance.
    return 1;
}

std::vector<std::string> SplitChars(const std::string& utf8) {
    std::vector<std::string> chars;
    for (size_t i = 0; i < utf8.size();) {
        // Clamped so a truncated sequence at the end becomes a shorter piece instead of reading
        // past the text.
        const size_t n = std::min<size_t>(size_t(CharLength(static_cast<unsigned char>(utf8[i]))), utf8.size() - i);
        chars.push_back(utf8.substr(i, n));
        i += n;
    }
    return chars;
}

int PreviousBoundary(const std::string& s, int pos) {
    if (pos <= 0) return 0;
    --pos;
    while (pos > 0 && (static_cast<unsigned char>(s[size_t(pos)]) & 0xC0) == 0x80) --pos;
    return pos;
}

int NextBoundary(const std::string& s, int pos) {
    if (pos >= int(s.size())) return int(s.size());
    return std::min(int(s.size()), pos + CharLength(static_cast<unsigned char>(s[size_t(pos)])));
}

bool Accepts(const TextInput& in, const std::string& ch) {
    if (ch.empty() || static_cast<unsigned char>(ch[0]) < 0x20 || ch == "\x7f") return false;
    if (in.digitsOnly) return ch.size() == 1 && ch[0] >= '0' && ch[0] <= '9';
    // singleByteOnly tests the character's CP932 length.
    if (in.singleByteOnly) return Utf8ToCp932(ch).size() == 1;
    return true;
}

// Inserts character by character at the caret while the Shift_JIS form stays within the limit.
// The first accepted character replaces a selected text.
void Insert(TextInput& in, const std::string& utf8) {
    // Stops at the first character that would pass the limit; later characters are dropped even if
    // smaller. With maxBytes 4 and text "ab", inserting "あい" keeps あ (4 bytes) and drops い (6).
    for (const std::string& ch : SplitChars(utf8)) {
        if (!Accepts(in, ch)) continue;
        // Rejected characters leave a selection alone; an accepted one clears it even if it then
        // fails the limit.
        if (in.selected) {
            in.text.clear();
            in.cursor = 0;
            in.selected = false;
        }
        std::string next = in.text;
        next.insert(size_t(in.cursor), ch);
        if (int(Utf8ToCp932(next).size()) > in.maxBytes) break;
        in.text = std::move(next);
        in.cursor += int(ch.size());
    }
}

}  // namespace

bool TextInputHandleKey(int scanCode) {
    TextInput* in = Active();
    // While the input method composes, the keys are its own.
    if (in == nullptr || TI().ime.composing) return false;
    // Backspace and Delete wipe the whole selection; cursor keys drop it and then move as usual;
    // other keys leave it for typing to replace.
    if (in->selected) {
        switch (scanCode) {
            case KitKey::Backspace:
            case KitKey::Delete:
                in->text.clear();
                in->cursor = 0;
                in->selected = false;
                return true;
            case KitKey::Left:
            case KitKey::Right:
            case KitKey::Home:
            case KitKey::End: in->selected = false; break;
            default: break;
        }
    }
    switch (scanCode) {
        case KitKey::Enter:
        case 0x9C:   // numpad Enter
            in->state = 1;
            SetTextInputActive(false);
            return true;
        case KitKey::Esc:
            // Returns false when cancelling is not allowed, so the caller can use Esc for
            // something else.
            if (!in->cancelAllowed) return false;
            in->state = 2;
            SetTextInputActive(false);
            return true;
        case KitKey::Backspace: {
            const int from = PreviousBoundary(in->text, in->cursor);
            in->text.erase(size_t(from), size_t(in->cursor - from));
            in->cursor = from;
            return true;
        }
        case KitKey::Delete: {
            const int to = NextBoundary(in->text, in->cursor);
            // Delete removes the character after the caret; the caret stays put.
            in->text.erase(size_t(in->cursor), size_t(to - in->cursor));
            return true;
        }
        case KitKey::Left: in->cursor = PreviousBoundary(in->text, in->cursor); return true;
        case KitKey::Right: in->cursor = NextBoundary(in->text, in->cursor); return true;
        case KitKey::Home: in->cursor = 0; return true;
        case KitKey::End: in->cursor = int(in->text.size()); return true;
        default: return false;
    }
}

void TextInputHandleText(const std::string& utf8) {
    // Clears the composition even when no input is active.
    TI().ime = KitImeState();   // committed text ends any composition
    TextInput* in = Active();
    if (in != nullptr) Insert(*in, utf8);
}

void InputComposition(const std::string& utf8, int cursorChars) {
    KitImeState& ime = TI().ime;
    ime = KitImeState();
    // An empty composition or no active input leaves the state cleared.
    if (utf8.empty() || Active() == nullptr) return;
    ime.composing = true;
    ime.composition = utf8;
    // The input method reports the caret in characters; the screens want bytes.
    int bytes = 0;
    const std::vector<std::string> chars = SplitChars(utf8);
    // Example: composition "かな" with caret 1 gives 3 bytes; a caret past the end stops at the full
    // length.
    for (int i = 0; i < cursorChars && i < int(chars.size()); ++i) bytes += int(chars[size_t(i)].size());
    ime.cursor = bytes;
}

// Every handle becomes invalid, and the window's text input is not switched off here.
void TextInputReset() { TI() = TextInputState(); }

}  // namespace kitf

using namespace kitf;

int KitMakeTextInput(int maxBytes, int cancelAllowed, int singleByteOnly, int digitsOnly) {
    // Handles start at 1, so -1 is never a valid handle.
    if (maxBytes <= 0) return -1;
    TextInput in;
    in.used = true;
    in.maxBytes = maxBytes;
    in.cancelAllowed = cancelAllowed != 0;
    in.singleByteOnly = singleByteOnly != 0;
    in.digitsOnly = digitsOnly != 0;
    TI().inputs.push_back(in);
    // Always appends: freed slots are not reused and other handles stay valid.
    return int(TI().inputs.size());
}

void KitActivateTextInput(int input) {
    TextInputState& s = TI();
    s.ime = KitImeState();
    if (Find(input) == nullptr) {
        s.active = -1;
        SetTextInputActive(false);
        return;
    }
    s.active = input;
    // Window text input runs only if the input is still being edited.
    SetTextInputActive(Find(input)->state == 0);
}

void KitSetInputText(int input, const char* text) {
    TextInput* in = Find(input);
    if (in == nullptr) return;
    in->text.clear();
    in->cursor = 0;
    in->selected = false;
    // Goes through Insert, so filters and the byte limit apply and a too-long text is cut; null
    // counts as empty.
    Insert(*in, text != nullptr ? text : "");
}

void KitSelectInputText(int input) {
    TextInput* in = Find(input);
    if (in == nullptr) return;
    // An empty text is never marked selected; the caret goes to the end.
    in->selected = !in->text.empty();
    in->cursor = int(in->text.size());
}

bool KitIsInputTextSelected(int input) {
    const TextInput* in = Find(input);
    return in != nullptr && in->selected;
}

std::string KitGetInputText(int input) {
    const TextInput* in = Find(input);
    return in != nullptr ? in->text : std::string();
}

int KitTextInputState(int input) {
    const TextInput* in = Find(input);
    // -1 means an unknown or freed handle.
    return in != nullptr ? in->state : -1;
}

int KitInputCursor(int input) {
    const TextInput* in = Find(input);
    return in != nullptr ? in->cursor : 0;
}

void KitFreeTextInput(int input) {
    TextInput* in = Find(input);
    if (in == nullptr) return;
    *in = TextInput();
    if (TI().active == input) {
        TI().active = -1;
        TI().ime = KitImeState();
        SetTextInputActive(false);
    }
}

void KitDrawInputMode(int x, int y, uint32_t colour) {
    // The input method's own mode is not visible to the game; show that it is composing.
    if (TI().ime.composing) KitDrawText(x, y, "あ", colour);
}

// Returns a copy of the composition state.
KitImeState KitImeData() { return TI().ime; }

void KitSetTextInputRect(int x, int y, int width, int height) { SetTextInputRectangle(x, y, width, height); }
