// Text entry with its text selected (a radar value opened in the song information editor): typing
// replaces the value, Backspace empties it, a caret key keeps it for appending.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/text_input_select.h"
#include "tests/kit/frame_test_util.h"

namespace {

class SelectedEntryTest : public frame_test::HeadlessKit {};

// One event of a case: a non-empty text is sent as typed text and the key is ignored, while an
// empty text sends the key as a press followed by a release.
struct Step {
    std::string text;   // typed when not empty
    int key = 0;        // pressed and released otherwise
};

TEST_F(SelectedEntryTest, TypingReplacesTheSelectedValue) {
    // A case gives the starting value, its events in order, and the text and selection state
    // expected once all events are in; only the case with no events stays selected.
    struct Case {
        const char* name;
        const char* initial;
        std::vector<Step> steps;
        std::string text;
        bool selectedAfter;
    };
    // The refused-letter case types x and then 7: x changes nothing and keeps the selection, so
    // the 7 still replaces 15 and gives 7, not 157.
    const std::vector<Case> cases = {
        {"nothing typed keeps the value", "15", {}, "15", true},
        {"typing replaces", "15", {{"50"}}, "50", false},
        {"typing in two events", "15", {{"5"}, {"0"}}, "50", false},
        {"backspace empties", "15", {{"", KitKey::Backspace}}, "", false},
        {"delete empties", "15", {{"", KitKey::Delete}}, "", false},
        {"end keeps the text for appending", "15", {{"", KitKey::End}, {"0"}}, "150", false},
        {"home keeps it for inserting in front", "15", {{"", KitKey::Home}, {"2"}}, "215", false},
        {"a refused letter does not end the selection", "15", {{"x"}, {"7"}}, "7", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh input for each case, freed at the end of the loop body, so no text or selection
        // carries over to the next case.
        const int input = KitMakeTextInput(50, 0, 1, 1);
        KitActivateTextInput(input);
        KitSetInputText(input, c.initial);
        KitSelectInputText(input);
        // The selection must hold before any event; for the case without events this is also the
        // state checked afterwards.
        EXPECT_TRUE(KitIsInputTextSelected(input));
        for (const Step& step : c.steps) {
            if (!step.text.empty()) {
                kitf::InputText(step.text);
            } else {
                kitf::InputKeyEvent(step.key, true, false);
                kitf::InputKeyEvent(step.key, false, false);
            }
        }
        EXPECT_EQ(KitGetInputText(input), c.text);
        EXPECT_EQ(KitIsInputTextSelected(input), c.selectedAfter);
        KitFreeTextInput(input);
    }
}

TEST_F(SelectedEntryTest, WithoutSelectionTypingAppends) {
    const int input = KitMakeTextInput(50, 0, 1, 1);
    KitActivateTextInput(input);
    KitSetInputText(input, "15");
    kitf::InputText("50");
    EXPECT_EQ(KitGetInputText(input), "1550");
    EXPECT_FALSE(KitIsInputTextSelected(input));
    // Setting the text again clears a selection.
    KitSelectInputText(input);
    KitSetInputText(input, "9");
    // Had the selection survived, the 1 would have replaced the 9 and left just 1.
    kitf::InputText("1");
    EXPECT_EQ(KitGetInputText(input), "91");
    KitFreeTextInput(input);
}

}  // namespace
