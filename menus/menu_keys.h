// The keyboard keys each menu answers, by the kit's key names. The menus read their keys from these
// tables, and the default bindings of a new program folder must share no key with any of them: a
// key bound to a controller function is also read by the menus through that function.
#pragma once

#include <array>

// Song select, then its finder: search (F3, or F with either Ctrl), page, jump by initial, random
// song and the two filters.
enum SongSelectKey { kSelectPreviousSong, kSelectNextSong, kSelectNextOrder, kSelectPreviousOrder,
                     kSelectNextDifficulty, kSelectSwitchPart, kSelectOptions, kSelectStart, kSelectBack,
                     kSelectPractice, kSelectSearch, kSelectFindLetter, kSelectLeftCtrl, kSelectRightCtrl,
                     kSelectPageUp, kSelectPageDown, kSelectPreviousInitial, kSelectNextInitial, kSelectRandom,
                     kSelectFilterChart, kSelectFilterUncleared, kSongSelectKeyCount };
constexpr std::array<const char*, kSongSelectKeyCount> kSongSelectKeys = {
    "Up", "Down", "Right", "Left", "B", "Y", "P", "Enter", "Esc", "T", "F3", "F", "LeftCtrl", "RightCtrl",
    "PageUp", "PageDown", "Home", "End", "F5", "F6", "F7"};

// Title: entries up and down, the player-mode switch (hold 2 or 1, then P), Enter.
enum TitleKey { kTitleUp, kTitleDown, kTitleModeP, kTitleModeOne, kTitleModeTwo, kTitleEnter, kTitleKeyCount };
constexpr std::array<const char*, kTitleKeyCount> kTitleKeys = {"Up", "Down", "P", "1", "2", "Enter"};

// Option screen: pages and values, rows, edit and capture, leave.
constexpr std::array<const char*, 6> kOptionScreenKeys = {"Right", "Left", "Up", "Down", "Enter", "Esc"};

// Song information editor while a field is typed (every other key types text).
constexpr std::array<const char*, 7> kSongInfoEditorKeys = {"Enter", "Backspace", "Delete", "Left",
                                                            "Right", "Home", "End"};

// The help overlay answers the mouse only.
constexpr std::array<const char*, 0> kHelpOverlayKeys = {};
