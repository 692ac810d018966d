#pragma once
// The online score post: the player's details and the new score sent to the score server
// with an HTTP GET on "/kr2best/score.php3", from one worker thread at the lowest priority.
// The worker reports progress lines and its done and retry flags through the state shared
// with the score screen (ScorePostLock and what it guards, game/screens/ScoreScreen.h).
// Esc abandons an unfinished request: it is cancelled, and from that moment its worker
// touches none of that state again.
#include <string>
#include <string_view>

#include "game/screens/ScoreScreen.h"
#include "platform/Http.h"

// The request path, appended to the score server's address (Settings.ScoreServerUrl,
// "http://host[:port]").
inline constexpr const char* kScorePostPath = "/kr2best/score.php3";
// How long the end of the program waits for a worker before letting it go.
inline constexpr int kScorePostExitJoinMs = 2000;

// Percent-encodes a text as one URL query value: letters, digits and "-._~" pass, every
// other byte becomes %XX (upper-case hex), so no typed text can add or change a parameter.
std::string UrlEncodeQueryValue(std::string_view text);

// The check value: MD5 of name, score, age, e-mail, country and comment as typed, joined
// without separators, as 32 lower-case hex digits ("" when the digest cannot be made).
std::string ScorePostCheckValue(const ScorePostFormRecord& form, int score);

// "name=..&score=..&age=..&e=..&c=..&comm=..&crc=.." with every text value encoded. Logs
// "Params:score=%d\n": none of the player's typed details reach the log.
std::string BuildScorePostParams(const ScorePostFormRecord& form, int score);

// The first line of a reply body: at most 1023 characters, cut at the first line feed,
// carriage return, tab or zero byte.
std::string ScoreReplyFirstLine(std::string_view body);

// What the worker adds after the "Server returned:" line for a reply line (compared without
// regard to case); null for the server's known refusals. *ok is set for "OK".
const char* ScoreReplyMessage(std::string_view line, bool* ok);

// Appends ">" and the text as a progress line while fewer than 64 exist, and sets the
// messages-changed flag; takes ScorePostLock.
void AddScoreMessage(std::string_view text);

// The GET for a target address and parameter text: the game's agent, referrer and
// headers (no caching anywhere on the way), the text as the body too, 15 s to connect and
// 30 s in all.
platform::HttpRequest ScorePostRequest(const std::string& url, const std::string& params);

// Builds the parameters, clears the progress lines and the done flag and starts the worker.
// 1 when it started; 0 when no thread could be made: then no post happens, and the line
// "Could not start the upload." with the done and retry flags set lets the screen offer
// to try again. Window thread only.
int StartScorePost(const ScorePostFormRecord& form, int score);
// Abandons the running request, if any: it is cancelled and its worker no longer touches
// the shared state. Returns at once. Window thread only.
void StopScorePost();
// Cancels every worker and waits for all of them to end (for tests).
void JoinScorePostWorkers();
// Cancels every worker and waits at most kScorePostExitJoinMs for them (at exit); one still
// running then is let go and ends on its own, touching nothing but its own request.
void EndScorePostWorkers();
// Test seam: while set, the worker thread cannot be made.
extern bool ScorePostFailThreadStart;
