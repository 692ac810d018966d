#pragma once
// A modal message box with one OK button, shown over the game window. When no display can
// show it (headless runs, scripted sessions) the text goes to stderr instead, so a run
// never blocks on a box nobody can close. Returns 1 when shown, 0 when only printed.
namespace platform {

int ShowMessageBox(const char* text, const char* caption);

}  // namespace platform
