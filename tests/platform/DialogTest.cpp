// The dialog controls' contents and the unattended run that scripted sessions get.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Dialog.h"

namespace {

using platform::DialogControlKind;

// List 11 carries "win", which the unattended run below matches against that list's entries as a
// prefix with case ignored, so it picks "Window". Ids 12, 2 and 1 are not list boxes; the first
// test uses 12 to show that list calls refuse other kinds.
platform::DialogTemplate TwoLists() {
    platform::DialogTemplate t;
    t.controls = {
        {DialogControlKind::ListBox, 10, "", 0, 0, 10, 10, ""},
        {DialogControlKind::ListBox, 11, "", 0, 0, 10, 10, "win"},
        {DialogControlKind::CheckBox, 12, "Box", 0, 0, 10, 10, ""},
        {DialogControlKind::Button, 2, "Exit", 0, 0, 10, 10, ""},
        {DialogControlKind::DefaultButton, 1, "Play", 0, 0, 10, 10, ""},
    };
    return t;
}

TEST(DialogState, ListBoxesKeepEntriesAndSelectionsLikeTheirWin32Namesakes) {
    const platform::DialogTemplate t = TwoLists();
    platform::DialogState d(t);
    EXPECT_EQ(d.ListAddString(10, "Alpha"), 0);
    EXPECT_EQ(d.ListAddString(10, "Beta 2"), 1);
    EXPECT_EQ(d.ListAddString(10, "beta"), 2);
    EXPECT_EQ(d.ListCount(10), 3);
    EXPECT_EQ(d.ListGetCurSel(10), platform::kListError);

    std::string text;
    // The return value is the length of the text without a terminator: "Beta 2" has 6 characters.
    EXPECT_EQ(d.ListGetText(10, 1, text), 6);
    EXPECT_EQ(text, "Beta 2");
    EXPECT_EQ(d.ListGetText(10, 3, text), platform::kListError);
    EXPECT_EQ(d.ListGetText(10, -1, text), platform::kListError);

    // Prefix search, case ignored, after the start entry and round the end.
    EXPECT_EQ(d.ListSelectString(10, -1, "BETA"), 1);
    // Starting after entry 1 finds "beta" at 2. Starting after entry 2 wraps to 0, where "Alpha"
    // does not match, and ends at 1.
    EXPECT_EQ(d.ListSelectString(10, 1, "beta"), 2);
    EXPECT_EQ(d.ListSelectString(10, 2, "beta"), 1);
    // A search without a match leaves the selection alone, so the 1 from the search before it is
    // still there.
    EXPECT_EQ(d.ListSelectString(10, -1, "Gamma"), platform::kListError);
    EXPECT_EQ(d.ListGetCurSel(10), 1);

    // An index outside the list clears the selection, unlike the failed search above, which keeps
    // it.
    EXPECT_EQ(d.ListSetCurSel(10, 5), platform::kListError);
    EXPECT_EQ(d.ListGetCurSel(10), platform::kListError);
    EXPECT_EQ(d.ListSetCurSel(10, 2), 2);
    d.ListResetContent(10);
    EXPECT_EQ(d.ListCount(10), 0);
    EXPECT_EQ(d.ListGetCurSel(10), platform::kListError);

    // Ids of other kinds, or unknown ones, are no list boxes.
    EXPECT_EQ(d.ListAddString(12, "x"), platform::kListError);
    EXPECT_EQ(d.ListCount(99), platform::kListError);
    d.CheckButton(12, true);
    EXPECT_TRUE(d.IsButtonChecked(12));
    EXPECT_FALSE(d.IsButtonChecked(10));
}

TEST(DialogState, AnUnattendedRunSendsInitThePicksAndTheDefaultButton) {
    const platform::DialogTemplate t = TwoLists();
    std::vector<std::string> messages;
    auto proc = [&](platform::DialogState& d, unsigned message, int id, int notification) {
        messages.push_back(std::to_string(message) + ":" + std::to_string(id) + ":" +
                           std::to_string(notification));
        if (message == platform::kDialogInit) {
            d.ListAddString(11, "640 x 480");
            d.ListAddString(11, "Window");
            // The procedure selects entry 0 itself, so the result 7 can only come from the run
            // moving the selection to entry 1 before it presses the default button.
            d.ListSetCurSel(11, 0);
        }
        if (message == platform::kDialogCommand && id == 1)
            d.EndDialog(d.ListGetCurSel(11) == 1 ? 7 : 3);
        return true;
    };
    EXPECT_EQ(platform::RunDialogUnattended(t, proc), 7);
    // Each string is message:id:notification. The order matters: init fills the lists, then list
    // 11 reports its pick, then button 1 ends the dialog. Later messages would show up here as
    // extra entries.
    EXPECT_EQ(messages, (std::vector<std::string>{"272:0:0", "273:11:1", "273:1:0"}));

    // A procedure that never ends the dialog gives 0.
    EXPECT_EQ(platform::RunDialogUnattended(
                  t, [](platform::DialogState&, unsigned, int, int) { return false; }),
              0);
}

}  // namespace
