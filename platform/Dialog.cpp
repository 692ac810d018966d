/*
 * Keeps the contents of a dialog's controls in memory and can run a dialog procedure over them
 * without a window. The list-box and check-box calls look a control up by id and kind, then read
 * or change that record. EndDialog stores a result and raises a flag; it stops nothing itself, so
 * whoever drives the procedure tests Ended() between messages. The unattended run sends the
 * initial message, the scripted picks and then one button press, in that order, since the picks
 * need the entries the procedure adds during the first.
 */
#include "platform/Dialog.h"

#include <SDL.h>

#include <cstdlib>

#include "platform/Paths.h"
#include "platform/Script.h"

namespace platform {

// The template is kept by reference and must outlive this object.
DialogState::DialogState(const DialogTemplate& dialogTemplate) : template_(dialogTemplate) {
    for (const DialogControl& c : dialogTemplate.controls) {
        // Controls with a negative id get no record, so calls on them fail.
        if (c.id < 0)
            continue;
        Control control;
        control.id = c.id;
        control.kind = c.kind;
        controls_.push_back(std::move(control));
    }
}

// Both id and kind must match, so a list-box call on a button's id finds nothing. Among duplicates
// the first wins.
DialogState::Control* DialogState::Find(int id, DialogControlKind kind) {
    for (Control& c : controls_) {
        if (c.id == id && c.kind == kind)
            return &c;
    }
    return nullptr;
}

const DialogState::Control* DialogState::Find(int id, DialogControlKind kind) const {
    for (const Control& c : controls_) {
        if (c.id == id && c.kind == kind)
            return &c;
    }
    return nullptr;
}

int DialogState::ListResetContent(int id) {
    Control* list = Find(id, DialogControlKind::ListBox);
    if (!list)
        return kListError;
    list->items.clear();
    list->selection = kListError;
    return 0;
}

int DialogState::ListAddString(int id, std::string_view text) {
    Control* list = Find(id, DialogControlKind::ListBox);
    if (!list)
        return kListError;
    list->items.emplace_back(text);
    return static_cast<int>(list->items.size()) - 1;
}

int DialogState::ListCount(int id) const {
    const Control* list = Find(id, DialogControlKind::ListBox);
    return list ? static_cast<int>(list->items.size()) : kListError;
}

int DialogState::ListGetText(int id, int index, std::string& out) const {
    const Control* list = Find(id, DialogControlKind::ListBox);
    if (!list || index < 0 || index >= static_cast<int>(list->items.size()))
        return kListError;
    out = list->items[static_cast<std::size_t>(index)];
    return static_cast<int>(out.size());
}

int DialogState::ListGetCurSel(int id) const {
    const Control* list = Find(id, DialogControlKind::ListBox);
    return list ? list->selection : kListError;
}

int DialogState::ListSetCurSel(int id, int index) {
    Control* list = Find(id, DialogControlKind::ListBox);
    if (!list)
        return kListError;
    // An index outside the list also clears the selection: with three entries, 5 clears it and
    // returns kListError, while -1 clears it and returns 0.
    if (index < 0 || index >= static_cast<int>(list->items.size())) {
        list->selection = kListError;
        return index == -1 ? 0 : kListError;
    }
    list->selection = index;
    return index;
}

int DialogState::ListSelectString(int id, int start, std::string_view prefix) {
    Control* list = Find(id, DialogControlKind::ListBox);
    if (!list || list->items.empty())
        return kListError;
    const int count = static_cast<int>(list->items.size());
    // With four entries and start 2 the order is 3, 0, 1, 2, so the start entry is tried last.
    // Start 3 gives first 4, which the modulo brings back to 0.
    const int first = (start < 0 || start >= count) ? 0 : start + 1;
    for (int k = 0; k < count; ++k) {
        const int i = (first + k) % count;
        const std::string& item = list->items[static_cast<std::size_t>(i)];
        if (item.size() >= prefix.size() &&
            EqualsNoCase(std::string_view(item).substr(0, prefix.size()), prefix)) {
            list->selection = i;
            return i;
        }
    }
    return kListError;
}

void DialogState::CheckButton(int id, bool checked) {
    if (Control* box = Find(id, DialogControlKind::CheckBox))
        box->checked = checked;
}

bool DialogState::IsButtonChecked(int id) const {
    const Control* box = Find(id, DialogControlKind::CheckBox);
    return box && box->checked;
}

void DialogState::EndDialog(int result) {
    ended_ = true;
    result_ = result;
}

int RunDialogUnattended(const DialogTemplate& dialogTemplate, const DialogProc& proc) {
    DialogState state(dialogTemplate);
    proc(state, kDialogInit, 0, 0);
    for (const DialogControl& c : dialogTemplate.controls) {
        if (state.Ended())
            break;
        // An empty pick must be skipped, because an empty prefix would match the first entry.
        if (c.kind != DialogControlKind::ListBox || c.scriptedPick.empty())
            continue;
        const int before = state.ListGetCurSel(c.id);
        const int picked = state.ListSelectString(c.id, -1, c.scriptedPick);
        // A pick that is already selected sends no message, just as in the shown dialog.
        if (picked != kListError && picked != before)
            proc(state, kDialogCommand, c.id, kListSelectionChange);
    }
    int button = kDialogCancel;
    for (const DialogControl& c : dialogTemplate.controls) {
        if (c.kind == DialogControlKind::DefaultButton) {
            button = c.id;
            break;
        }
    }
    if (!state.Ended())
        proc(state, kDialogCommand, button, kButtonClicked);
    return state.Ended() ? state.Result() : 0;
}

bool DialogsCanBeShown() {
    if (ScriptedSessionActive() || std::getenv("KR_SCRIPT") != nullptr)
        return false;
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    // Once video runs, the driver SDL actually chose outranks the environment variable.
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0 && SDL_GetCurrentVideoDriver())
        driver = SDL_GetCurrentVideoDriver();
    return !(driver && (EqualsNoCase(driver, "offscreen") || EqualsNoCase(driver, "dummy")));
}

}  // namespace platform
