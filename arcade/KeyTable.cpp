/*
 * Keeps one state per key code in a shared table, which the Mark functions write and the two
 * readers test; KeyPressedOnce also changes it.
 */
#include "arcade/KeyTable.h"

#include <algorithm>
#include <iterator>

std::int32_t KeyTable[kKeyTableSize] = {};
ControlRecord ControlState;
std::int32_t GamePaused = 0;

namespace {

bool InTable(int code) {
    return code >= 0 && code < kKeyTableSize;
}

}  // namespace

void ClearKeyTable() {
    std::fill(std::begin(KeyTable), std::end(KeyTable), kKeyUp);
}

void MarkKeyDown(int code) {
    // A taken key stays taken through auto-repeat, so only a release lets it report again.
    if (InTable(code) && KeyTable[code] == kKeyUp)
        KeyTable[code] = kKeyPressed;
}

void MarkKeyUp(int code) {
    if (InTable(code))
        KeyTable[code] = kKeyUp;
}

bool KeyHeld(int code) {
    return InTable(code) && KeyTable[code] != kKeyUp;
}

bool KeyPressedOnce(int code) {
    if (!InTable(code) || KeyTable[code] != kKeyPressed)
        return false;
    KeyTable[code] = kKeyTaken;
    return true;
}
