// libFuzzer target: conf/seq.conf, conf/key.conf and conf/set.conf of any bytes through their
// readers, and what the writers make of the result read back again. A value the reader can store
// must survive a save and a load (SPEED only to the fifth it is saved in), a name never outgrows
// its 8 bytes, and a set file that went through a save once is stable from then on (but for CRs
// at the end of the name, which the line reader takes for a line end).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "kit/text_encoding.h"
#include "menus/settings.h"

namespace {

void Expect(bool condition) {
    if (!condition) std::abort();
}

void CheckSettings(const std::string& text) {
    const Settings first = ParseSettingsText(text);
    const Settings again = ParseSettingsText(FormatSettingsText(first));
    for (int slot = 1; slot < kSettingSlotCount; ++slot) {
        const int32_t* before = SettingBySlot(first, slot);
        if (before != nullptr && *before >= 0) Expect(*SettingBySlot(again, slot) == *before);
    }
    if (first.SPEED >= 0) Expect(again.SPEED == static_cast<int32_t>(static_cast<uint32_t>(first.SPEED / 5) * 5u));
}

void CheckBindings(const std::string& text) {
    const Bindings first = ParseBindingsText(text);
    const Bindings again = ParseBindingsText(FormatBindingsText(first));
    for (int i = 0; i < kFunctionCount; ++i) {
        Expect(first[i].kind >= 0 && first[i].kind <= 9);
        if (first[i].value >= 0) Expect(again[i].value == first[i].value);
        Expect(again[i].kind == first[i].kind);
    }
}

void CheckSetFile(const std::string& text) {
    const SetFile first = ParseSetFileText(&text);
    Expect(Utf8ToCp932(first.name).size() <= 8);
    const std::string saved = FormatSetFileText(first);
    const SetFile second = ParseSetFileText(&saved);
    const std::string savedAgain = FormatSetFileText(second);
    const SetFile third = ParseSetFileText(&savedAgain);
    // The line reader drops a CR at the end of the file, so a name that ends in CRs (the name is
    // the file's last line, written without a line end) loses one at each start; nothing else moves.
    std::string name = second.name;
    while (!name.empty() && name.back() == '\r' && third.name != name) name.pop_back();
    Expect(third.newVer == second.newVer && third.name == name);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    CheckSettings(text);
    CheckBindings(text);
    CheckSetFile(text);
    return 0;
}
