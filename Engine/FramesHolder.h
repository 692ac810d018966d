#pragma once
// Named rectangles on a sprite sheet, read from INI files of "Sprite %d" sections numbered
// from 1: key "name" (at most 31 characters) and either "rectsx" = x, y, width, height or
// "rect" = left, top, right, bottom (numbers between blanks and/or commas; missing ones are
// 0). Right and bottom are exclusive, as for a blit source.
#include <vector>

#include "platform/Surface.h"

class FramesHolder {
public:
    struct Entry {
        char name[32];
        int left;
        int top;
        int right;
        int bottom;
    };

    FramesHolder() = default;
    FramesHolder(const FramesHolder&) = delete;
    FramesHolder& operator=(const FramesHolder&) = delete;

    // Reads the file; 0 (logged, holder empty) when it is missing.
    int Init(const char* path);
    // The first entry named `name` ignoring case: 1 and its rectangle, or 0 (out untouched).
    int GetRect(const char* name, platform::Rect* out) const;
    // 1 and the rectangle for 0 <= index < count, else 0.
    int GetRectByIndex(int index, platform::Rect* out) const;
    // The name of entry index; none outside 0..count-1.
    const char* NameAt(int index) const;
    // The entry's index, -1 when absent.
    int FindIndex(const char* name) const;

    int Count() const { return count; }

    int count = 0;

private:
    std::vector<Entry> entries_;
};

extern FramesHolder DigitsFrames;   // "fonts\digits.frm"
extern FramesHolder SpritesFrames;  // "sprites\sprites.frm"
extern FramesHolder PanelFrames;    // "panel\PanelSprites.frm"
extern FramesHolder MapCellFrames;  // "map\cells.ini"
extern FramesHolder CoronaFrames;   // "D3D\Corona.ini"
