/*
 * Runs the high score table as a state machine: name entry, the question whether to post, the
 * form, sending, the result and the plain table. Each Run first brings the picture up to date for
 * the current state, copies it to the back buffer, and then reads input, which may set the state
 * for the next frame. Typed characters arrive through OnChar into one edit buffer, which Run
 * copies into the new record or the current form field. Sending is started and stopped through
 * replaceable steps; its progress comes back in globals guarded by a lock.
 */
#include "game/screens/ScoreScreen.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "Engine/Input.h"
#include "Engine/Log.h"
#include "Engine/TextFont.h"
#include "Engine/TextTable.h"
#include "game/Config.h"
#include "game/GameState.h"
#include "game/ScorePost.h"
#include "game/screens/MenuScreen.h"
#include "game/screens/ScreenManager.h"
#include "platform/WebBrowser.h"

// Filled from the settings on display, edited by the form and copied back to the settings when
// sending ends.
ScorePostFormRecord ScorePostForm = {};
// Guards the messages, their count and the changed, done and retry flags. The code here holds it
// just long enough to copy values out, never while drawing.
std::mutex ScorePostLock;
std::array<std::string, kScorePostMessageLines> ScorePostMessages;
int ScorePostMessageCount = 0;
int ScorePostMessagesChanged = 0;
int ScorePostDone = 0;
int ScorePostRetry = 0;

ScoreScreen TheScoreScreen;

namespace {

constexpr int kEnterAfterFrames = 30;  // Enter ends the entry only after this many frames
constexpr int kAnyKeyAfterFrames = 5;
constexpr int kMenuPauseFrames = 9;

constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr std::uint32_t kYellow = 0xFFFF00;
constexpr std::uint32_t kGreen = 0x00FF00;
constexpr std::uint32_t kRed = 0xFF0000;

// The first five rows must match the fields of FormField; the last two are commands without a
// field.
constexpr const char16_t* kFormLabels[kScoreFormRows] = {
    u"Post_Name",    u"Post_Age",  u"Post_Email", u"Post_Country",
    u"Post_Comment", u"Post_Send", u"Post_Cancel"};
constexpr std::uint32_t kFormLabelColours[kScoreFormRows] = {kWhite, kWhite, kWhite, kWhite,
                                                             kWhite, kGreen, kRed};

bool InBand(const platform::Rect* band, int y) {
    // Only the text's y is tested, with the bottom excluded. For rank 2 the entry band is 196 to
    // 225, which takes in the line at 214 but not those at 182 and 246.
    return !band || (y >= band->top && y < band->bottom);
}

// A text with its shadow: first in black two pixels right and down, then in colour. The
// shadow ignores colour escapes, so it stays black where the text changes colour.
void Shadowed(int x, int y, std::uint32_t colour, const char16_t* text) {
    FontTahoma.SetColorEscapes(0);
    FontTahoma.PrintfW(x + 2, y + 2, 0x000000, u"%s", text);
    FontTahoma.SetColorEscapes(1);
    FontTahoma.PrintfW(x, y, colour, u"%s", text);
}

// For names, form fields and progress lines, which are byte strings.
void Shadowed(int x, int y, std::uint32_t colour, const char* text) {
    FontTahoma.SetColorEscapes(0);
    FontTahoma.Printf(x + 2, y + 2, 0x000000, "%s", text);
    FontTahoma.SetColorEscapes(1);
    FontTahoma.Printf(x, y, colour, "%s", text);
}

void Centred(int y, std::uint32_t colour, const char16_t* text) {
    // The width depends on the current font size, so callers set the size first.
    Shadowed((800 - FontTahoma.GetTextWidth(u"%s", text)) / 2, y, colour, text);
}

// Restores the band of picture (all of it without a band) from clean, then draws the
// heading, the text of this key, and body on it with the Tahoma font. Nothing is drawn when
// a picture is missing or cannot be drawn on.
template <typename Body>
void DrawBand(Surface* picture, Surface* clean, const platform::Rect* band, const char16_t* heading,
              Body&& body) {
    if (!picture || !clean)
        return;
    const platform::Rect& area = band ? *band : kWholeScreen;
    // The copy comes before the lock that SurfaceText takes on the same picture.
    picture->BltFast(area.left, area.top, *clean, &area, false);
    SurfaceText text(picture, FontTahoma, kWholeScreen);
    if (!text)
        return;
    // Text outside the band was not wiped, so it must not be drawn a second time.
    if (InBand(band, 80)) {
        FontTahoma.SetSize(30);
        Centred(80, kWhite, GameTexts.Get(heading));
    }
    body();
}

// The two choice lines at the bottom: the texts of these keys.
void Choices(const platform::Rect* band, const char16_t* first, const char16_t* second) {
    // The lines are 40 pixels apart because DrawArrow moves 40 pixels a row.
    FontTahoma.SetSize(24);
    if (InBand(band, 520))
        Shadowed(250, 520, kWhite, GameTexts.Get(first));
    if (InBand(band, 560))
        Shadowed(250, 560, kWhite, GameTexts.Get(second));
}

// Copies text into a zero-terminated field of n bytes, cut to n - 1; the rest is zeroed.
void CopyField(char* field, std::size_t n, std::string_view text) {
    // Zeroing first supplies the terminator and removes what a longer old text left behind: with n
    // = 4, "abcdef" becomes "abc" and a zero. The text must not lie inside the field, and n must
    // be at least 1, as n - 1 would wrap.
    std::memset(field, 0, n);
    std::memcpy(field, text.data(), std::min(text.size(), n - 1));
}

template <std::size_t N>
void CopyField(char (&field)[N], const char* text) {
    CopyField(field, N, std::string_view(text, strnlen(text, N)));
}

}  // namespace

ScorePostSteps DefaultScorePostSteps() {
    // The form and the score are read when the step is called, so it sends what the player has
    // typed by then.
    return ScorePostSteps{
        [] { StartScorePost(ScorePostForm, TheScoreScreen.NewScore()); },
        [] { StopScorePost(); },
        [](const char* address) { return platform::OpenWebAddress(address); },
    };
}

ScorePostSteps ScoreScreenPost = DefaultScorePostSteps();

int ScoreScreen::OnDisplay(Screen* previous, int score) {
    {
        std::lock_guard<std::mutex> hold(ScorePostLock);
        // A retry asked for by an earlier post must not carry over into this visit.
        ScorePostRetry = 0;
    }
    previous_ = previous;
    edit_.clear();
    newScore_ = score;
    newRank_ = -1;
    fireReleased_ = false;
    entryDone_ = 0;
    bandRedraw_ = 0;
    state_ = ScoreStateTable;

    LoadHighScores(table_);
    // Marks from earlier visits go, so only a score entered now is drawn in white.
    for (HighScoreRecord& r : table_.records) r.isNew = 0;
    // From the main menu the table is only shown, whatever scores the file holds.
    if (previous != &TheMenuScreen) {
        // A negative rank means that the score did not make the table, which is then only shown.
        newRank_ = InsertHighScore(table_, score);
        if (newRank_ >= 0)
            state_ = ScoreStateNameEntry;
    }
    // Saved at once, so the new score is on file even if the name entry is never finished; the
    // name follows with a second save.
    WriteHighScores();

    CopyField(ScorePostForm.name, Settings.UserName);
    CopyField(ScorePostForm.age, Settings.UserAge);
    CopyField(ScorePostForm.email, Settings.UserEmail);
    CopyField(ScorePostForm.country, Settings.UserCountry);
    // The comment starts empty on each visit, while the other fields come from the settings.
    CopyField(ScorePostForm.comment, "");
    return 1;
}

int ScoreScreen::InitSurface() {
    // A second activation in a row must not leave the old surfaces behind.
    ReleaseSurface();
    LoadSurface("Pics\\Score.jpg", &picture_, 0);
    if (!picture_) {
        // Without its picture the screen still shows the table, over black.
        DXCreateSurface(800, 600, &picture_, SurfacePlainCaps);
        if (picture_)
            picture_->Fill(nullptr, 0);
    }
    DXCreateSurface(800, 600, &clean_, SurfacePlainCaps);
    // Copied while the picture still has no text; DrawBand wipes with this copy.
    if (clean_ && picture_)
        clean_->BltFast(0, 0, *picture_, nullptr, false);
    arrow_.Load("Items\\", "Items\\ArrowRight.anm");
    redraw_ = 1;
    menuFrames_ = 0;
    row_ = 0;
    // The form is back on its first row: its field is what the player edits now, so the
    // text of the row edited before does not overwrite it.
    if (state_ == ScoreStatePostForm)
        LoadEditFromRow();
    return 1;
}

int ScoreScreen::ReleaseSurface() {
    ::ReleaseSurface(picture_);
    ::ReleaseSurface(clean_);
    arrow_.Reset();
    return 1;
}

void ScoreScreen::OnChar(int character) {
    // Any further character takes back an Enter that Run has not handled yet.
    entryDone_ = 0;
    if (state_ != ScoreStateNameEntry && state_ != ScoreStatePostForm)
        return;
    if (character == 13) {
        if (FramesShown > kEnterAfterFrames)
            entryDone_ = 1;
    } else if (character == 8) {
        // pop_back on an empty string is undefined, so Backspace on empty text must stop here.
        if (!edit_.empty())
            edit_.pop_back();
        bandRedraw_ = 1;
    } else if (character >= 32 && character <= 255) {
        // Names are Latin-1 bytes; a character is one byte.
        if (edit_.size() < kScoreEditChars) {
            edit_.push_back(static_cast<char>(character));
            bandRedraw_ = 1;
        }
    }
}

void ScoreScreen::WriteHighScores() {
    SaveHighScores(table_);
}

// Mode 0 draws the bare table for name entry, 1 adds the any-key line and 2 the two choices about
// posting.
void ScoreScreen::DrawTable(const platform::Rect* band, int mode) {
    redraw_ = 0;
    DrawBand(picture_, clean_, band, u"BestPlayers", [&] {
        FontTahoma.SetSize(24);
        for (int i = 0; i < kHighScoreRanks; ++i) {
            const int y = 150 + 32 * i;
            if (!InBand(band, y))
                continue;
            const HighScoreRecord& r = table_.records[i];
            // The new entry is white; the others alternate, even ranks yellow and odd ones green.
            const std::uint32_t colour = r.isNew ? kWhite : i % 2 == 0 ? kYellow : kGreen;
            Shadowed(100, y, colour, r.name);
            // Enough for the longest int, "-2147483648", which takes 12 characters with its zero.
            char16_t score[16];
            FormatW(score, u"%d", r.score);
            // Scores end at x = 700, whatever their width.
            Shadowed(700 - FontTahoma.GetTextWidth(u"%s", score), y, colour, score);
        }
        if (mode == 1 && InBand(band, 570)) {
            FontTahoma.SetSize(20);
            Centred(570, kWhite, GameTexts.Get(u"AnyKey"));
        }
        if (mode == 2)
            Choices(band, u"Score_Post", u"Score_Back");
    });
}

// Mode 3 draws the form, 4 the progress lines and 5 the same lines with two choices below.
void ScoreScreen::DrawForm(const platform::Rect* band, int mode) {
    redraw_ = 0;
    DrawBand(picture_, clean_, band, u"Fill_Form", [&] {
        if (mode == 3) {
            FontTahoma.SetSize(24);
            for (int row = 0; row < kScoreFormRows; ++row) {
                const int y = 200 + 40 * row;
                if (!InBand(band, y))
                    continue;
                Shadowed(100, y, kFormLabelColours[row], GameTexts.Get(kFormLabels[row]));
                if (const char* field = FormField(row)) {
                    // The row being typed in shows a cursor after its text.
                    std::string shown(field);
                    // The cursor goes on a copy, so it never gets into the form data.
                    if (state_ == ScoreStatePostForm && row == row_)
                        shown += '_';
                    Shadowed(250, y, kYellow, shown.c_str());
                }
            }
            return;
        }
        // Modes 4 and 5: the post's progress lines.
        std::array<std::string, kScorePostMessageLines> lines;
        int count = 0;
        int retry = 0;
        {
            std::lock_guard<std::mutex> hold(ScorePostLock);
            // Cleared under the same lock that copies the lines: a change made after the copy can
            // raise the flag again and bring another redraw.
            ScorePostMessagesChanged = 0;
            // Keeps the copy inside the array whatever the counter holds.
            count = std::clamp(ScorePostMessageCount, 0, kScorePostMessageLines);
            std::copy_n(ScorePostMessages.begin(), count, lines.begin());
            retry = ScorePostRetry;
        }
        FontTahoma.SetSize(18);
        for (int i = 0; i < count; ++i) {
            const int y = 200 + 20 * i;
            if (InBand(band, y))
                Shadowed(100, y, kWhite, lines[static_cast<std::size_t>(i)].c_str());
        }
        // The same retry flag decides in Run what the first choice does, so the label and the
        // action agree.
        if (mode == 5)
            Choices(band, retry ? u"Score_Again" : u"Visit_site", u"Visit_cancel");
    });
}

// Returns null for the send and cancel rows; storing, loading and drawing all use that to skip
// them.
char* ScoreScreen::FormField(int row) {
    switch (row) {
        case 0:
            return ScorePostForm.name;
        case 1:
            return ScorePostForm.age;
        case 2:
            return ScorePostForm.email;
        case 3:
            return ScorePostForm.country;
        case 4:
            return ScorePostForm.comment;
        default:
            return nullptr;
    }
}

// Needed after each change of row in the form. Run stores the edit text in the current row every
// frame, so going from row 0 to row 1 without this would write the name over the age.
void ScoreScreen::LoadEditFromRow() {
    const char* field = FormField(row_);
    edit_ = field ? std::string(field, strnlen(field, kScoreFormFieldBytes)) : std::string();
    bandRedraw_ = 1;
}

void ScoreScreen::StoreEditInRow() {
    if (char* field = FormField(row_))
        CopyField(field, kScoreFormFieldBytes, edit_);
}

// Starts a new pause and asks for a full redraw. Fire must be seen released again, so the press
// that led here does not confirm the next state as well. The row is left alone; callers set it.
void ScoreScreen::SetState(int state) {
    state_ = state;
    redraw_ = 1;
    menuFrames_ = 0;
    fireReleased_ = false;
}

void ScoreScreen::DrawArrow(int x, int y0) {
    arrow_.Advance(arrowState_, "GO");
    Surface* sheet = nullptr;
    platform::Rect rect;
    arrow_.GetFrame(arrowState_, &sheet, &rect);
    // x is the arrow's right edge, so the frame width is taken off. From y0 = 476 the two rows
    // give 476 and 516, each 44 above its choice line.
    if (sheet && BackBuffer)
        BackBuffer->BltFast(x - (rect.right - rect.left), y0 + 40 * row_, *sheet, &rect, true);
}

int ScoreScreen::MenuMove() {
    // A held direction moves again on the tenth frame, since Run counts up before this test.
    if (menuFrames_ <= kMenuPauseFrames)
        return 0;
    int move = 0;
    if (ActionHeld(ActionUp) || KeyHeld(kKeyUp))
        move = -1;
    else if (ActionHeld(ActionDown) || KeyHeld(kKeyDown))
        move = 1;
    if (move)
        menuFrames_ = 0;
    return move;
}

bool ScoreScreen::MenuConfirm() {
    const bool fire = ActionHeld(ActionFire) != 0;
    const bool confirm = (fire && fireReleased_) || KeyPressed[kKeySpace] || KeyPressed[kKeyEnter];
    // MenuMove and SetState both zero the counter, so a press in the frame of a move, or within
    // nine frames of it, confirms nothing.
    if (menuFrames_ <= kMenuPauseFrames)
        return false;
    return confirm;
}

void ScoreScreen::StartPost() {
    // The state is set before the step starts, so the next Run already draws progress lines.
    SetState(ScoreStateSending);
    ScoreScreenPost.start();
}

void ScoreScreen::Leave() {
    // Opened from the main menu, the screen goes back to it; otherwise the screens are reset to
    // the root.
    if (previous_ == &TheMenuScreen)
        Back(0);
    else
        ResetToRootScreen();
}

int ScoreScreen::Run() {
    ++menuFrames_;
    const bool fire = ActionHeld(ActionFire) != 0;
    const bool fireEdge = fire && fireReleased_;

    // Bring the picture up to date for this state.
    const platform::Rect entryBand{0, 132 + 32 * newRank_, 800, 161 + 32 * newRank_};
    // Covers the line of the current row only: for row 2 it is 258 to 287, with the text at 280.
    const platform::Rect fieldBand{0, 178 + 40 * row_, 800, 207 + 40 * row_};
    switch (state_) {
        case ScoreStateNameEntry:
            // The new entry shows what is typed so far, with a cursor.
            if (newRank_ >= 0 && newRank_ < kHighScoreRanks)
                SetHighScoreName(table_.records[newRank_], edit_ + "_");
            // A full redraw includes the band, so a pending band redraw is dropped below in either
            // case.
            if (redraw_)
                DrawTable(nullptr, 0);
            else if (bandRedraw_)
                DrawTable(&entryBand, 0);
            bandRedraw_ = 0;
            break;
        case ScoreStateTable:
            if (redraw_)
                DrawTable(nullptr, 1);
            break;
        case ScoreStatePostQuestion:
            if (redraw_)
                DrawTable(nullptr, 2);
            break;
        case ScoreStatePostForm:
            // Stored before drawing, so the form shows what was typed since the last frame.
            StoreEditInRow();
            if (redraw_)
                DrawForm(nullptr, 3);
            else if (bandRedraw_ && FormField(row_))
                DrawForm(&fieldBand, 3);
            bandRedraw_ = 0;
            break;
        case ScoreStateSending: {
            int changed = 0;
            {
                std::lock_guard<std::mutex> hold(ScorePostLock);
                // Only read here; DrawForm clears the flag when it copies the lines.
                changed = ScorePostMessagesChanged;
            }
            if (redraw_ || changed)
                DrawForm(nullptr, 4);
            break;
        }
        case ScoreStatePostResult:
            if (redraw_)
                DrawForm(nullptr, 5);
            break;
        default:
            break;
    }
    // The arrow is drawn later, on the back buffer alone, so the picture never has to be cleaned
    // of it.
    if (picture_ && BackBuffer)
        BackBuffer->BltFast(0, 0, *picture_, nullptr, false);

    switch (state_) {
        case ScoreStateNameEntry:
            if (entryDone_) {
                entryDone_ = 0;
                // Writes the name once more without the cursor that the drawing step put after it.
                if (newRank_ >= 0 && newRank_ < kHighScoreRanks)
                    SetHighScoreName(table_.records[newRank_], edit_);
                // With a cheaterCount other than 0 the offer to post is skipped and the table
                // follows directly.
                SetState(GameState.cheaterCount == 0 ? ScoreStatePostQuestion : ScoreStateTable);
                row_ = 0;
                WriteHighScores();
            }
            break;

        case ScoreStateTable:
            // A key must wait for the first frames to pass; fire needs only to have been released
            // since the state began.
            if ((FirstKeyPressed() < 256 && FramesShown > kAnyKeyAfterFrames) || fireEdge) {
                Leave();
                return 0;
            }
            break;

        case ScoreStatePostQuestion:
        case ScoreStatePostResult: {
            DrawArrow(250, 476);
            // With two rows, up and down both flip between 0 and 1.
            if (MenuMove())
                row_ = 1 - row_;
            if (!MenuConfirm())
                break;
            // Kept before the reset, because the next state starts on row 0 but the choice is
            // still needed below.
            const int chosen = row_;
            row_ = 0;
            if (state_ == ScoreStatePostQuestion) {
                if (chosen == 0) {
                    SetState(ScoreStatePostForm);
                    // The edit text still holds the name typed for the table; loading row 0 keeps
                    // it from replacing the form's own name field.
                    LoadEditFromRow();
                } else {
                    SetState(ScoreStateTable);
                }
                break;
            }
            int retry = 0;
            {
                std::lock_guard<std::mutex> hold(ScorePostLock);
                retry = ScorePostRetry;
            }
            // The first choice sends again when a retry is wanted; otherwise it opens the score
            // page, if an address is set. Both that and the second choice end at the table.
            if (chosen == 0 && retry) {
                StartPost();
            } else {
                SetState(ScoreStateTable);
                if (chosen == 0 && !Settings.HighScorePageUrl.empty())
                    ScoreScreenPost.openPage(Settings.HighScorePageUrl.c_str());
            }
            break;
        }

        case ScoreStatePostForm: {
            DrawArrow(100, 156);
            const int move = MenuMove();
            if (move) {
                // The added row count keeps the remainder from going negative: up from row 0 gives
                // (0 - 1 + 7) % 7 = 6.
                row_ = (row_ + move + kScoreFormRows) % kScoreFormRows;
                LoadEditFromRow();
                // The cursor leaves one row and appears in another, so one band would not be
                // enough.
                redraw_ = 1;
            }
            if (!entryDone_)
                break;
            // Cleared before the pause test, so an Enter too soon after a move is dropped and not
            // kept for later.
            entryDone_ = 0;
            if (menuFrames_ <= kMenuPauseFrames)
                break;
            menuFrames_ = 0;
            if (row_ == kScoreFormSendRow) {
                row_ = 0;
                StartPost();
            } else if (row_ == kScoreFormCancelRow) {
                row_ = 0;
                SetState(ScoreStateTable);
            } else {
                // Enter in a field goes on to the next row, which leads from the comment to the
                // send row.
                ++row_;
                LoadEditFromRow();
                redraw_ = 1;
            }
            break;
        }

        case ScoreStateSending: {
            int done = 0;
            int retry = 0;
            {
                std::lock_guard<std::mutex> hold(ScorePostLock);
                done = ScorePostDone;
                retry = ScorePostRetry;
            }
            // Sending ends when the post reports that it is done or when the player presses
            // Escape; both go through the same stop and reach the result state.
            if (!done && !KeyPressed[kKeyEscape])
                break;
            ScoreScreenPost.stop();
            if (done && retry)
                LogPrint("Need send again\n");
            row_ = 0;
            SetState(ScoreStatePostResult);
            // The player's details are kept for the next visit, even if sending was broken off;
            // the comment is not.
            CopyField(Settings.UserName, ScorePostForm.name);
            CopyField(Settings.UserAge, ScorePostForm.age);
            CopyField(Settings.UserEmail, ScorePostForm.email);
            CopyField(Settings.UserCountry, ScorePostForm.country);
            break;
        }

        default:
            break;
    }
    // Done last, after any SetState in this frame has cleared the flag: if fire is up now, the
    // next press already counts.
    if (!fire)
        fireReleased_ = true;
    return 1;
}
