#pragma once
// The score screen: the local table of the ten best scores over the score picture. Opened
// with a score (after a game) it lets the player type a name when the score enters the
// table and then offers the online score post through a small form; opened from the main
// menu it only shows the table. The table file is written when the screen opens and again
// once the name is typed.
#include <array>
#include <cstdint>
#include <mutex>
#include <string>

#include "Engine/AnimationSet.h"
#include "Engine/Graphics/Graphics.h"
#include "game/HighScores.h"
#include "game/screens/Screen.h"

constexpr int kScoreEditChars = 32;       // characters the edit buffer takes
constexpr int kScoreFormFieldBytes = 32;  // 31 characters and the terminator
constexpr int kScoreFormRows = 7;         // five fields, "Post_Send", "Post_Cancel"
constexpr int kScoreFormSendRow = 5;
constexpr int kScoreFormCancelRow = 6;
constexpr int kScorePostMessageLines = 64;

// What the screen is doing.
enum ScoreScreenStateValue : std::int32_t {
    ScoreStateNameEntry = 0,
    ScoreStatePostForm = 1,
    ScoreStateTable = 3,
    ScoreStatePostQuestion = 4,
    ScoreStateSending = 5,
    ScoreStatePostResult = 6
};

// The player's details for the online score post: filled from the configuration when the
// screen opens, copied back into it when a post ends. Latin-1, zero-terminated.
struct ScorePostFormRecord {
    char name[kScoreFormFieldBytes];
    char age[kScoreFormFieldBytes];
    char email[kScoreFormFieldBytes];
    char country[kScoreFormFieldBytes];
    char comment[kScoreFormFieldBytes];
};
extern ScorePostFormRecord ScorePostForm;

// Shared between the score post's worker and the screen, every one of them read and
// written under ScorePostLock: the progress lines, their count, whether they changed since
// the screen drew them, and the worker's done and retry flags.
extern std::mutex ScorePostLock;
extern std::array<std::string, kScorePostMessageLines> ScorePostMessages;
extern int ScorePostMessageCount;
extern int ScorePostMessagesChanged;
extern int ScorePostDone;
extern int ScorePostRetry;

// How the screen starts and stops the online score post and opens the web page.
// Replaceable for tests. By default they start and abandon the post of game/ScorePost.h.
// The page is the configuration's HighScorePageUrl; an empty one opens nothing.
struct ScorePostSteps {
    void (*start)();
    void (*stop)();
    int (*openPage)(const char* address);
};
extern ScorePostSteps ScoreScreenPost;
ScorePostSteps DefaultScorePostSteps();

class ScoreScreen : public Screen {
public:
    // Name entry and form typing: Enter (13) ends the entry once the screen has shown more
    // than 30 frames, Backspace (8) removes the last character, codes 32..255 are added
    // while fewer than 32 are typed.
    void OnChar(int character) override;
    const char* GetName() override { return "ScoreScreen"; }
    // The score picture and its clean copy, the arrow set; everything is redrawn.
    int InitSurface() override;
    int ReleaseSurface() override;
    // Reads the table, places the score in it, writes the table and fills the post form
    // from the configuration.
    int OnDisplay(Screen* previous, int score) override;
    int Run() override;

    // Restores the band (or the whole picture) from the clean copy and draws the table
    // rows that lie in it. Mode 1 adds the "AnyKey" prompt, mode 2 the post question.
    void DrawTable(const platform::Rect* band, int mode);
    // Restores as DrawTable and draws the form: mode 3 its rows and fields, mode 4 the
    // post's progress lines, mode 5 those and the result choices.
    void DrawForm(const platform::Rect* band, int mode);
    // Writes the ten ranks to "kr2.hsc"; a file that cannot be written is skipped.
    void WriteHighScores();

    int State() const { return state_; }
    const HighScoreTable& Table() const { return table_; }
    int NewScore() const { return newScore_; }
    int NewEntryRank() const { return newRank_; }
    int FormRow() const { return row_; }
    const std::string& EditBuffer() const { return edit_; }
    Surface* Picture() const { return picture_; }
    const AnimationSet& Arrow() const { return arrow_; }

private:
    void SetState(int state);
    // The text field of a form row (0..4); none for the two buttons.
    char* FormField(int row);
    void LoadEditFromRow();
    void StoreEditInRow();
    // Advances and draws the arrow with its right edge at x, its top at y0 + 40 row.
    void DrawArrow(int x, int y0);
    // Up and down after the input pause: returns -1, +1 or 0 and restarts the pause.
    int MenuMove();
    // Fire (pressed since the last state change), Space or Enter in this frame.
    bool MenuConfirm();
    void StartPost();
    void Leave();

    Surface* picture_ = nullptr;
    Surface* clean_ = nullptr;
    AnimationSet arrow_;
    AnimationState arrowState_{};
    int state_ = ScoreStateTable;
    HighScoreTable table_{};
    int newScore_ = 0;
    int newRank_ = -1;
    int redraw_ = 0;
    int bandRedraw_ = 0;
    int entryDone_ = 0;
    std::string edit_;
    Screen* previous_ = nullptr;
    int row_ = 0;
    int menuFrames_ = 0;  // frames since the last move or choice
    // Fire acts once it was seen released since the screen opened or its state changed, so
    // fire held from the screen before does not leave the table at once.
    bool fireReleased_ = false;
};

extern ScoreScreen TheScoreScreen;
