// The stand-in table KitKeyDown consults; the inputs are read raw, so a stand-in never stands in
// for another key in turn.
#include "kit/key_alias.h"

#include "kit/kit.h"

namespace kitf {
bool RawKeyDown(int scanCode);   // kit/input.cpp
}

namespace {
struct AliasTable {
    std::vector<KitKeyAlias> aliases;
    int groups = kKitAliasAll;
};
AliasTable& Table() {
    static AliasTable table;
    return table;
}

bool SourceDown(const KitKeyAlias& alias) {
    switch (alias.sourceKind) {
        case 0: return KitPadHat(1, 0) == alias.sourceValue;
        case 1: return (KitPadButtons(1) & alias.sourceValue) != 0;
        default: return alias.sourceValue != alias.scanCode && kitf::RawKeyDown(alias.sourceValue);
    }
}
}  // namespace

void KitSetKeyAliases(const std::vector<KitKeyAlias>& aliases) { Table().aliases = aliases; }
int KitKeyAliasGroups() { return Table().groups; }
void KitSetKeyAliasGroups(int groups) { Table().groups = groups & kKitAliasAll; }

bool KitKeyAliasDown(int scanCode) {
    const AliasTable& t = Table();
    if (t.groups == 0) return false;
    for (const KitKeyAlias& alias : t.aliases) {
        if (alias.scanCode == scanCode && (alias.group & t.groups) != 0 && SourceDown(alias)) return true;
    }
    return false;
}
