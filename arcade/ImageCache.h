#pragma once
// The game's named 2D pictures. Once, at start-up, every image listed in the archive's
// "graphics\graphics.list" is loaded into a surface and kept for the run under its file
// name (without folders, lower case, as "loading.bmp"). A lookup gives the surface handle
// or -1.
//
// The list: one name per line, relative to "graphics\", read whole; the line end (a line
// feed, a carriage return before it, or neither on the last line) is dropped, blank lines
// are passed over, and a line beginning with "END" (case-sensitive) or the end of the file
// ends the list.
//
// One game thread uses the cache.
#include <cstdint>
#include <string>

#include "arcade/CursorList.h"

struct ImageEntry {
    ImageEntry* next = nullptr;
    ImageEntry* prev = nullptr;
    std::int32_t surface = -1;  // -1 = none
    std::string name;           // file name without folders, lower case

    // Loads the picture at path into a new surface (replacing one it holds). 1 and the name
    // stored when a surface was made; else 0, with surface -1 and an empty name.
    int Load(const char* path);
};

extern CursorList<ImageEntry> ImageCache;

// Reads the list and loads every image, in list order; does nothing after its first call.
void LoadImageCache();

// The surface of the first entry of exactly that name (case-sensitive), the cursor resting
// on it; -1 and the cursor back on the first entry when none matches.
int FindCachedImage(const char* name);

// Destroys every entry's surface and frees the entries; part of the shutdown sequence.
void ReleaseImageCache();

// Tests: releases the cache and lets LoadImageCache read the list again.
void _ImageCacheReset();
