/*
 * Edits the settings in place and shows them on a picture that is redrawn only when something
 * changes. One surface holds the picture with its text, the other the bare background from which
 * text is wiped. Run copies the picture, draws the arrow, and then handles moving, Escape, the
 * capture of a new key and the selected row, in that order. A nonzero waiting row means that a key
 * is being captured and stops the selection from moving. The detail level at entry is kept so that
 * Escape can put it back and the last row can tell whether a restart is needed.
 */
#include "game/screens/OptionScreen.h"

#include <array>

#include "Engine/Flames.h"
#include "Engine/Input.h"
#include "Engine/Music.h"
#include "Engine/SoundBank.h"
#include "Engine/TextFont.h"
#include "Engine/TextTable.h"
#include "game/Config.h"
#include "game/Lighting.h"
#include "game/Startup.h"
#include "game/screens/MenuScreen.h"
#include "game/screens/TitleScreen.h"

OptionScreen TheOptionScreen;

namespace {

// Serves both as the area restored from the clean copy and as the clip rectangle of the help text,
// so a help line cannot spill into the rows above.
constexpr platform::Rect kHelpBand{0, 550, 800, 600};
constexpr int kMoveRepeatFrames = 9;
constexpr const char* kUnnamedKey = ".....";

struct RowInfo {
    // A text table key; with "_TXT" added it is also the key of the row's help line.
    const char16_t* label;
    std::uint32_t colour;
};

// The position is the row number used by the switches in DrawRows and ChangeRow. Rows 5 to 12 map
// to bindings 0 to 7, so row 9, "Control_Jump", edits KeyBindings[4]; moving a key row here would
// relabel another action.
constexpr RowInfo kRows[kOptionRows] = {
    {u"Option_Music", 0xFFFFFF},  {u"Option_Sound", 0xFFFFFF}, {u"Option_Detail", 0x00FF00},
    {u"Option_Child", 0x00AFFF},  {u"Control_Pad", 0xFF80FF},  {u"Control_Left", 0xFFDF00},
    {u"Control_Right", 0xFFDF00}, {u"Control_Up", 0xFFDF00},   {u"Control_Down", 0xFFDF00},
    {u"Control_Jump", 0xFFDF00},  {u"Control_Fire", 0xFFDF00}, {u"Control_Next", 0xFFDF00},
    {u"Control_Map", 0xFFDF00},   {u"Control_Back", 0xFF0000},
};

constexpr const char16_t* kDetailKeys[3] = {u"Detail_Low", u"Detail_Medium", u"Detail_High"};

struct KeyNameEntry {
    int code;
    const char* name;
};

// Key legends by DirectInput code (US layout: the codes are key positions).
constexpr KeyNameEntry kKeyNames[] = {
    {1, "ESC"},      {2, "1"},          {3, "2"},          {4, "3"},       {5, "4"},
    {6, "5"},        {7, "6"},          {8, "7"},          {9, "8"},       {10, "9"},
    {11, "0"},       {12, "-"},         {13, "="},         {14, "BACK"},   {15, "TAB"},
    {16, "Q"},       {17, "W"},         {18, "E"},         {19, "R"},      {20, "T"},
    {21, "Y"},       {22, "U"},         {23, "I"},         {24, "O"},      {25, "P"},
    {26, "["},       {27, "]"},         {28, "RETURN"},    {29, "LCTRL"},  {30, "A"},
    {31, "S"},       {32, "D"},         {33, "F"},         {34, "G"},      {35, "H"},
    {36, "J"},       {37, "K"},         {38, "L"},         {39, ";"},      {40, "'"},
    {41, "GRAVE"},   {42, "LSHIFT"},    {43, "SLASH"},     {44, "Z"},      {45, "X"},
    {46, "C"},       {47, "V"},         {48, "B"},         {49, "N"},      {50, "M"},
    {51, ", L"},     {52, "."},         {53, "/"},         {54, "RSHIFT"}, {55, "NUM*"},
    {56, "LALT"},    {57, "SPACE"},     {58, "CAPS"},      {59, "F1"},     {60, "F2"},
    {61, "F3"},      {62, "F4"},        {63, "F5"},        {64, "F6"},     {65, "F7"},
    {66, "F8"},      {67, "F9"},        {68, "F10"},       {69, "NUM"},    {70, "SCROLL"},
    {71, "NUM7"},    {72, "NUM8"},      {73, "NUM9"},      {74, "NUM-"},   {75, "NUM4"},
    {76, "NUM5"},    {77, "NUM6"},      {78, "NUM+"},      {79, "NUM1"},   {80, "NUM2"},
    {81, "NUM3"},    {82, "NUM0"},      {83, "NUM."},      {84, "OEM102"}, {87, "F11"},
    {88, "F12"},     {156, "NUMENTER"}, {157, "RCONTROL"}, {181, "/"},     {183, "SysReq"},
    {184, "RALT"},   {197, "PAUSE"},    {199, "HOME"},     {200, "UP"},    {201, "PGUP"},
    {203, "LEFT"},   {205, "RIGHT"},    {207, "END"},      {208, "DOWN"},  {209, "PGDN"},
    {210, "INSERT"}, {211, "DELETE"},
};

constexpr std::array<const char*, 256> BuildKeyNameTable() {
    std::array<const char*, 256> table{};
    // Filling the table first means that a code without an entry still gives a printable string,
    // never null.
    for (const char*& name : table) name = kUnnamedKey;
    // The table is built at compile time, so a code outside 0..255 stops the build instead of
    // writing past the array. If a code appeared twice, the later entry would win.
    for (const KeyNameEntry& e : kKeyNames) table[static_cast<std::size_t>(e.code)] = e.name;
    return table;
}

constexpr std::array<const char*, 256> kKeyNameTable = BuildKeyNameTable();

// Volumes step by 5 as written: 0 does not go down and values of 100 or more do not go
// up, so an odd value from the file can end below 0 or above 100 (the layers clamp).
int StepVolume(int volume, bool lower) {
    if (lower)
        return volume != 0 ? volume - 5 : volume;
    return volume < 100 ? volume + 5 : volume;
}

}  // namespace

const char* KeyName(int code) {
    return code >= 0 && code < 256 ? kKeyNameTable[static_cast<std::size_t>(code)] : kUnnamedKey;
}

DetailRestartSteps DefaultDetailRestartSteps() {
    // The initialisers go by position and must follow the member order of the struct. The lambda
    // captures nothing, so it converts to the plain function pointer the member needs.
    return DetailRestartSteps{
        FreeLightGrid, ReleaseFlames,
        InitD3D,       [](int cellSize, int hardware) { CreateLightGrid(cellSize, hardware); },
        InitFlames,
    };
}

DetailRestartSteps OptionDetailRestart = DefaultDetailRestartSteps();

int OptionScreen::OnDisplay(Screen*, int) {
    waiting_ = 0;
    selected_ = 0;
    // Taken before the player can change the level; both Escape and ApplyDetailLevel rely on it.
    entryDetail_ = Settings.DetailLevel;
    return 1;
}

int OptionScreen::InitSurface() {
    // A second activation in a row must not leave the old surfaces behind.
    ReleaseSurface();
    BitmapToSurface(MenuBackground, &screen_, 0);
    DXCreateSurface(800, 600, &clean_, SurfacePlainCaps);
    // The copy has to be made before DrawRows, or the first set of texts would become part of the
    // clean background.
    if (clean_ && screen_)
        clean_->BltFast(0, 0, *screen_, nullptr, false);
    leftArrow_.Load("Items\\", "Items\\ArrowLeft.anm");
    rightArrow_.Load("Items\\", "Items\\ArrowRight.anm");
    DrawRows();
    return 1;
}

int OptionScreen::ReleaseSurface() {
    ::ReleaseSurface(screen_);
    ::ReleaseSurface(clean_);
    leftArrow_.Reset();
    rightArrow_.Reset();
    return 1;
}

// Wipes the whole picture, help line included, which is why DrawHelpLine runs again at the end.
void OptionScreen::DrawRows() {
    if (!screen_ || !clean_)
        return;
    screen_->BltFast(0, 0, *clean_, nullptr, false);
    {
        // The inner block ends the lock before DrawHelpLine, which copies to the same surface and
        // locks it again.
        SurfaceText text(screen_, FontTahoma, kWholeScreen);
        if (!text)
            return;
        FontTahoma.SetSize(22);
        const GameSettings& s = Settings;
        for (int i = 0; i < kOptionRows; ++i) {
            const int y = 120 + 30 * i;
            const RowInfo& row = kRows[i];
            const char16_t* label = GameTexts.Get(row.label);
            const int width = FontTahoma.GetTextWidth(u"%s", label);
            // Labels end at x = 560: one 100 pixels wide starts at 460. Values start at 640, which
            // leaves the space between for the arrow.
            FontTahoma.PrintfW(561 - width, y + 1, 0x000000, u"%s", label);
            FontTahoma.PrintfW(560 - width, y, row.colour, u"%s", label);

            const std::uint32_t valueColour = i < kOptionFirstKeyRow ? row.colour : 0xFFFFFF;
            // Generic because the rows pass a number, a wide string or a narrow one; each value is
            // printed twice, shadow first.
            auto value = [&](const char16_t* format, auto argument) {
                FontTahoma.PrintfW(641, y + 1, 0x000000, format, argument);
                FontTahoma.PrintfW(640, y, valueColour, format, argument);
            };
            switch (i) {
                // The volumes are read back from the sound layer, so the row shows the value that
                // is in force there.
                case 0:
                    value(u"%d %%", FXGetMusicVolume());
                    break;
                case 1:
                    value(u"%d %%", FXGetSoundVolume());
                    break;
                case 2:
                    // The configuration keeps the level within 0..2.
                    value(u"%s",
                          GameTexts.Get(
                              kDetailKeys[s.DetailLevel >= 0 && s.DetailLevel < 3 ? s.DetailLevel
                                                                                  : 0]));
                    break;
                case 3:
                    value(u"%s", GameTexts.Get(s.ChildMode ? u"Child_ON" : u"Child_OFF"));
                    break;
                case 4:
                    value(u"%s", GameTexts.Get(s.Gamepad ? u"GamePadOn" : u"GamePadOff"));
                    break;
                case kOptionBackRow:
                    break;
                default:
                    // KeyName returns a narrow string, hence %S in a wide format. Row 5 reads
                    // binding 0.
                    value(u"%S", KeyName(s.KeyBindings[i - kOptionFirstKeyRow].code));
                    break;
            }
        }
    }
    DrawHelpLine();
}

void OptionScreen::DrawHelpLine() {
    if (!screen_ || !clean_)
        return;
    // Only the band is restored, so moving the selection does not cost a redraw of all the rows.
    screen_->BltFast(0, 550, *clean_, &kHelpBand, false);
    SurfaceText text(screen_, FontTahoma, kHelpBand);
    if (!text)
        return;
    FontTahoma.SetSize(18);
    // The 8 extra characters hold "_TXT" and the terminating zero after a key of full length.
    char16_t key[TextTable::kKeyChars + 8];
    FormatW(key, u"%s_TXT", kRows[selected_].label);
    const char16_t* help = GameTexts.Get(key);
    const int x = (800 - FontTahoma.GetTextWidth(u"%s", help)) / 2;
    FontTahoma.PrintfW(x + 1, 571, 0x000000, u"%s", help);
    FontTahoma.PrintfW(x, 570, 0xFFFFFF, u"%s", help);
}

int OptionScreen::Run() {
    if (screen_ && BackBuffer)
        BackBuffer->BltFast(0, 0, *screen_, nullptr, false);
    // The arrow points right while a key is awaited and left otherwise. Its y is 36 above the
    // row's text: row 3 has the arrow at 174 and the text at 210.
    if (waiting_)
        DrawMenuArrow(rightArrow_, rightState_, 560, 84 + 30 * selected_);
    else
        DrawMenuArrow(leftArrow_, leftState_, 560, 84 + 30 * selected_);

    ++MenuMoveCounter;
    // During the nine frames after a move nothing below runs, so Escape, Enter and key capture
    // also wait.
    if (MenuMoveCounter <= kMoveRepeatFrames)
        return 1;

    // The selection stands still while waiting, so the waiting row stays the selected one and the
    // arrow keys can be captured as bindings.
    if (!waiting_) {
        if (ActionHeld(ActionUp) || KeyHeld(kKeyUp)) {
            selected_ = selected_ > 0 ? selected_ - 1 : kOptionRows - 1;
            MenuMoveCounter = 0;
            DrawHelpLine();
        } else if (ActionHeld(ActionDown) || KeyHeld(kKeyDown)) {
            selected_ = selected_ < kOptionRows - 1 ? selected_ + 1 : 0;
            MenuMoveCounter = 0;
            DrawHelpLine();
        }
    }

    // Tested before the capture, so Escape leaves the screen and cannot become a binding. A row
    // still waiting is cleared by the next OnDisplay.
    if (KeyPressed[kKeyEscape]) {
        // ChangeRow has already written the new level to the settings, so leaving without a
        // restart must put the old one back.
        Settings.DetailLevel = entryDetail_;
        Back(0);
        return 0;
    }

    if (waiting_) {
        const int code = FirstKeyPressed();
        // A result of 256 or more means that no key was pressed, and the row goes on waiting.
        if (code < 256) {
            ActionBinding* bindings = Settings.KeyBindings;
            // A key serves one action only. The old owner is emptied before the new binding is
            // written, as the reverse order would wipe the new one too. With row 9 waiting and
            // code 57 on binding 5, binding 5 becomes empty and binding 4 gets 57.
            for (int a = 0; a < kActionCount; ++a) {
                if (bindings[a].code == code)
                    bindings[a] = ActionBinding{0, 0};
            }
            bindings[waiting_ - kOptionFirstKeyRow] = ActionBinding{0, code};
            waiting_ = 0;
            DrawRows();
        }
    }

    if (selected_ >= kOptionFirstKeyRow && selected_ < kOptionBackRow) {
        if (KeyPressed[kKeyEnter]) {
            // Code 0 has no name, so the row shows "....." while it waits.
            Settings.KeyBindings[selected_ - kOptionFirstKeyRow] = ActionBinding{0, 0};
            // The capture above has already had its turn in this frame, so the press that starts
            // the wait is not taken as the new key in the same pass.
            waiting_ = selected_;
            DrawRows();
        }
        // Key rows react to Enter alone; Left and Right do nothing on them.
        return 1;
    }
    if (KeyPressed[kKeyEnter] || KeyPressed[kKeyLeft] || KeyPressed[kKeyRight]) {
        if (selected_ == kOptionBackRow) {
            ApplyDetailLevel();
            Back(0);
            return 0;
        }
        ChangeRow();
    }
    return 1;
}

void OptionScreen::ChangeRow() {
    // Only the two volumes have a direction. On the other rows Left, Right and Enter all do the
    // same: the level goes 0, 1, 2 and back to 0, the switches toggle.
    const bool lower = KeyPressed[kKeyLeft] != 0;
    GameSettings& s = Settings;
    switch (selected_) {
        case 0:
            FXSetMusicVolume(StepVolume(FXGetMusicVolume(), lower));
            break;
        case 1:
            FXSetSoundVolume(StepVolume(FXGetSoundVolume(), lower));
            // Played after the new volume is set, so the player hears the result.
            FXPlaySound("Weapon.Fireball", 100, 50);
            break;
        case 2:
            if (!ForceLowDetail)
                s.DetailLevel = (s.DetailLevel + 1) % 3;
            break;
        case 3:
            s.ChildMode = !s.ChildMode;
            break;
        case 4:
            s.Gamepad = !s.Gamepad;
            break;
        default:
            return;
    }
    DrawRows();
}

void OptionScreen::ApplyDetailLevel() {
    if (Settings.DetailLevel == entryDetail_)
        return;
    const DetailRestartSteps& steps = OptionDetailRestart;
    // The old grid and flames go before Direct3D is started again, and new ones are made only
    // afterwards.
    steps.freeLightGrid();
    steps.releaseFlames();
    // InitD3D lowers the level to 0 when Direct3D does not start.
    steps.initD3D();
    // Read again here because the restart may have changed it: a choice of 2 that falls back to 0
    // gets the grid (4, 0) and no flames.
    switch (Settings.DetailLevel) {
        case 0:
            steps.createLightGrid(4, 0);
            steps.initFlames(0);
            break;
        case 1:
            steps.createLightGrid(16, 1);
            steps.initFlames(1);
            break;
        default:
            steps.createLightGrid(8, 1);
            steps.initFlames(1);
            break;
    }
}
