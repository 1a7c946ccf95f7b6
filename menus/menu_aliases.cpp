// Which function stands in for which menu key, and the binding turned into the kit's stand-in.
#include "menus/menu_aliases.h"

#include <array>

#include "kit/kit.h"

namespace {
struct AliasRule {
    int function;
    int scanCode;
    int group;
};
constexpr std::array<AliasRule, 6> kAliasRules = {{
    {kFuncStart, KitKey::Enter, kKitAliasConfirm},
    {kFuncSelect, KitKey::Esc, kKitAliasConfirm},
    {kFuncR, KitKey::Up, kKitAliasCursor},
    {kFuncG, KitKey::Down, kKitAliasCursor},
    {kFuncPickUp, KitKey::Left, kKitAliasValue},
    {kFuncPickDown, KitKey::Right, kKitAliasValue},
}};
}  // namespace

// Hat and joypad bindings pass through with their kind and value. A key binding becomes kind 2
// with the table entry's scan code, and a key index outside the table yields no alias at all, so
// the result can hold fewer than six entries. Entries keep the order of kAliasRules.
std::vector<KitKeyAlias> MenuKeyAliases(const Bindings& bindings) {
    std::vector<KitKeyAlias> aliases;
    for (const AliasRule& rule : kAliasRules) {
        const ButtonBinding& b = bindings[rule.function];
        KitKeyAlias alias;
        alias.scanCode = rule.scanCode;
        alias.group = rule.group;
        if (b.kind == 0 || b.kind == 1) {
            alias.sourceKind = b.kind;
            alias.sourceValue = b.value;
        } else {
            if (b.value < 0 || b.value >= kKeyboardKeyCount) continue;
            alias.sourceKind = 2;
            alias.sourceValue = KeyboardKeyTable[b.value].scanCode;
        }
        aliases.push_back(alias);
    }
    return aliases;
}

void ApplyMenuKeyAliases(const Bindings& bindings) { KitSetKeyAliases(MenuKeyAliases(bindings)); }
