// Order sounds: a sound file played in the background. The caller (a book notice holding the
// book's lock) never waits for the player; a missing file is left to the system's player (on
// Windows that may be its default sound), a missing player plays nothing, and neither is an
// error. Tests record the requests instead of playing them.
#pragma once

#include <string>
#include <vector>

// Queues the file for playing and returns at once. A request that arrives while an earlier one
// still waits replaces it (the newest event is the one worth hearing). NULL or "" plays nothing.
void ZqxPlaySoundAsync(const char* path);

// The system's own playing of a file that exists or not (ZqxPlaySoundAsync records instead
// while a test captures sounds); returns at once.
void ZqxSystemPlaySound(const char* path);

// true: from now on requests are recorded, not played; false: played again. Clears the record.
void ZqxTestCaptureSounds(bool capture);
// The paths requested since capturing began, in order.
std::vector<std::string> ZqxTestCapturedSounds();
