#pragma once
// Modal dialogs from a template of controls, driven by a dialog procedure the way Win32's
// DialogBoxParam drives one: the procedure receives kDialogInit once, then kDialogCommand
// for every button press, list-box selection change and check-box click, and ends the
// dialog with a result through DialogState::EndDialog. The controls keep their contents
// in the DialogState, which the procedure reads and changes with the list-box and
// check-box calls below (Win32's LB_ and BM_ messages).
//
// RunDialog shows the dialog with Dear ImGui in an SDL window of its own. When no person
// can answer it (a scripted session, or SDL's offscreen or dummy video driver) no window
// opens: the procedure gets kDialogInit, then each list box's scripted pick as a
// selection change, then the default button; Script.md describes it.
//
// Window thread only.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Png.h"

namespace platform {

// Messages and notifications, with Win32's numbers.
inline constexpr unsigned kDialogInit = 0x0110;     // WM_INITDIALOG
inline constexpr unsigned kDialogCommand = 0x0111;  // WM_COMMAND
inline constexpr int kButtonClicked = 0;            // BN_CLICKED
inline constexpr int kListSelectionChange = 1;      // LBN_SELCHANGE
inline constexpr int kListError = -1;               // LB_ERR
inline constexpr int kDialogOk = 1;                 // the default button
inline constexpr int kDialogCancel = 2;             // Esc and the window's close button

enum class DialogControlKind { DefaultButton, Button, ListBox, CheckBox, Label, Picture };

// One control. Positions and sizes are in dialog units (a quarter of the font's average
// character width across, an eighth of its height down), as a dialog resource gives them.
struct DialogControl {
    DialogControlKind kind = DialogControlKind::Label;
    int id = -1;       // -1 for controls the procedure never addresses
    std::string text;  // button, check-box and label text
    int x = 0, y = 0, width = 0, height = 0;
    // List boxes: the entry a scripted run selects (first entry beginning with this text,
    // case ignored); empty: the procedure's own selection stands.
    std::string scriptedPick;
};

struct DialogTemplate {
    int width = 0, height = 0;  // dialog units
    std::vector<DialogControl> controls;
    RgbaImage picture;  // shown by the Picture control, scaled to it
};

// The contents of a dialog's controls.
class DialogState {
public:
    explicit DialogState(const DialogTemplate& dialogTemplate);

    void SetTitle(std::string title) { title_ = std::move(title); }
    const std::string& Title() const { return title_; }

    // List boxes (every call on an id that is not a list box fails with kListError).
    int ListResetContent(int id);
    int ListAddString(int id, std::string_view text);  // the new entry's index
    int ListCount(int id) const;
    // The entry's text into out; kListError for an index outside the list.
    int ListGetText(int id, int index, std::string& out) const;
    int ListGetCurSel(int id) const;  // kListError when nothing is selected
    // Selects index (-1 clears the selection); kListError for an index outside the list.
    int ListSetCurSel(int id, int index);
    // Selects the first entry after `start` (-1: from the top), wrapping round, whose text
    // begins with `prefix`, case ignored; its index, or kListError when none does.
    int ListSelectString(int id, int start, std::string_view prefix);

    void CheckButton(int id, bool checked);
    bool IsButtonChecked(int id) const;

    void EndDialog(int result);
    bool Ended() const { return ended_; }
    int Result() const { return result_; }

    const DialogTemplate& Template() const { return template_; }

private:
    struct Control {
        int id = -1;
        DialogControlKind kind = DialogControlKind::Label;
        std::vector<std::string> items;
        int selection = kListError;
        bool checked = false;
    };
    Control* Find(int id, DialogControlKind kind);
    const Control* Find(int id, DialogControlKind kind) const;

    const DialogTemplate& template_;
    std::vector<Control> controls_;
    std::string title_;
    bool ended_ = false;
    int result_ = 0;
};

// The procedure: (state, message, control id, notification). Its result is the dialog
// procedure's BOOL, which nothing here reads.
using DialogProc = std::function<bool(DialogState&, unsigned, int, int)>;

// Runs the dialog to its end and returns the EndDialog result.
int RunDialog(const DialogTemplate& dialogTemplate, const DialogProc& proc);

// The run without a window that scripted and headless runs get: kDialogInit, the
// scripted picks, then the default button (or kDialogCancel when there is none). Returns the
// EndDialog result, 0 when the procedure never ended the dialog.
int RunDialogUnattended(const DialogTemplate& dialogTemplate, const DialogProc& proc);

// Whether a person can answer a dialog: false in a scripted session and on the headless
// video drivers.
bool DialogsCanBeShown();

}  // namespace platform
