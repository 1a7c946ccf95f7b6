// Keys that other inputs stand in for: the menus let the controller's START act as Enter, SELECT
// as Esc, R and G as Up and Down and the pick as Left and Right. KitKeyDown reports an aliased key
// as down while its own key or any enabled stand-in is down, so every screen that reads the key
// gets the stand-in in the same frame with the same held and pressed timing. Plain integers only.
#pragma once

#include <vector>

// Groups of aliases a screen can switch off where it gives the stand-ins its own meaning.
enum KitKeyAliasGroup {
    kKitAliasNone = 0,
    kKitAliasConfirm = 1,   // Enter and Esc
    kKitAliasCursor = 2,    // Up and Down
    kKitAliasValue = 4,     // Left and Right
    kKitAliasAll = 7,
};

struct KitKeyAlias {
    int scanCode = 0;       // the key stood in for
    int sourceKind = 0;     // 0 hat angle of joypad 1, 1 joypad 1 button mask, 2 keyboard scan code
    int sourceValue = 0;
    int group = kKitAliasConfirm;
};

void KitSetKeyAliases(const std::vector<KitKeyAlias>& aliases);
int KitKeyAliasGroups();             // the groups enabled now (all at start)
void KitSetKeyAliasGroups(int groups);
bool KitKeyAliasDown(int scanCode);  // whether an enabled stand-in of the key is down

// Enables exactly the given groups for a scope and restores the earlier ones after it.
class KitKeyAliasScope {
public:
    explicit KitKeyAliasScope(int groups) : saved_(KitKeyAliasGroups()) { KitSetKeyAliasGroups(groups); }
    ~KitKeyAliasScope() { KitSetKeyAliasGroups(saved_); }
    KitKeyAliasScope(const KitKeyAliasScope&) = delete;
    KitKeyAliasScope& operator=(const KitKeyAliasScope&) = delete;

private:
    int saved_;
};
