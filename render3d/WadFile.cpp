/*
 * Gives archive members in memory a file-like interface. An open finds the member's bytes and
 * records them in a fixed table of slots; later calls search that table for the handle's base
 * pointer to reach the read position. The slots point into the archive's memory and own none of
 * it, so that memory must stay in place while they are used. Opens for writing bypass the table
 * and carry a stdio stream in the handle.
 */
#include "render3d/WadFile.h"

#include <array>
#include <cstring>
#include <string>

#include "platform/Paths.h"
#include "render3d/MessageBox.h"
#include "render3d/ResourceArchive.h"

namespace {

std::array<WadFileSlot, kWadSlotCount> slots;
std::uint64_t openCounter = 0;

// Gives null for null and disk handles, and for a member whose slot was closed or taken over. The
// public functions test for that before they use the slot.
WadFileSlot* SlotOf(WadHandle handle) {
    const int i = wad_FindSlot(handle);
    return i < 0 ? nullptr : &slots[static_cast<std::size_t>(i)];
}

// The end itself counts as inside, so reading zero bytes there succeeds.
bool InsideMember(const WadFileSlot& s) {
    return s.position >= 0 && s.position <= s.size;
}

}  // namespace

int wad_FindSlot(WadHandle handle) {
    // Free slots have a null base, so without this test a null or disk handle would match the
    // first free slot.
    const std::uint8_t* base = handle.MemberBase();
    if (!base)
        return -1;
    for (int i = 0; i < kWadSlotCount; ++i) {
        if (slots[static_cast<std::size_t>(i)].base == base)
            return i;
    }
    return -1;
}

int wad_AddSlot(const std::uint8_t* base, std::uint32_t size) {
    int chosen = -1;
    for (int i = 0; i < kWadSlotCount && chosen < 0; ++i) {
        if (!slots[static_cast<std::size_t>(i)].base)
            chosen = i;
    }
    if (chosen < 0) {
        // With the table full, the smallest openOrder loses its slot. Handles that depended on it
        // then find no slot, and their reads give 0.
        chosen = 0;
        for (int i = 1; i < kWadSlotCount; ++i) {
            if (slots[static_cast<std::size_t>(i)].openOrder <
                slots[static_cast<std::size_t>(chosen)].openOrder) {
                chosen = i;
            }
        }
    }
    slots[static_cast<std::size_t>(chosen)] = {base, 0, size, ++openCounter};
    return chosen;
}

const WadFileSlot& _wad_Slot(int slot) {
    return slots.at(static_cast<std::size_t>(slot));
}

void _wad_CloseAll() {
    slots = {};
    openCounter = 0;
}

WadHandle wad_fopen(const char* name, const char* mode) {
    wad_LoadArchive();
    if (mode && std::strchr(mode, 'w')) {
        const std::string path = name ? platform::ResolveForWrite(name) : std::string();
        std::FILE* stream = path.empty() ? nullptr : std::fopen(path.c_str(), mode);
        platform::ForgetPathCache();
        return stream ? WadHandle::Disk(stream) : WadHandle::DiskFailed();
    }
    std::uint32_t size = 0;
    const std::uint8_t* base = wad_FindFile(name, &size);
    if (!base) {
        const std::string text = "Could not open: " + _wad_PrintableName(name ? name : "");
        r3d_MessageBox(text.c_str(), "ERROR", 0);
        return WadHandle{};
    }
    // Opening a member twice fills two slots, but lookups stop at the lowest-numbered one with
    // that base. Each open therefore needs its own close.
    wad_AddSlot(base, size);
    return WadHandle::Member(base);
}

int wad_fread(WadHandle handle, void* destination, std::uint32_t count) {
    WadFileSlot* s = SlotOf(handle);
    if (!s || !InsideMember(*s) || (count > 0 && !destination))
        return 0;
    // Signed 64-bit arithmetic, so the comparison with count holds for any member size. With size
    // 10, position 7 and count 5, three bytes are copied, the position becomes 10 and the result
    // is 0.
    const std::int64_t remaining = std::int64_t{s->size} - s->position;
    if (remaining >= count) {
        if (count > 0)
            std::memcpy(destination, s->base + s->position, count);
        s->position += count;
        return 1;
    }
    if (remaining > 0) {
        std::memcpy(destination, s->base + s->position, static_cast<std::size_t>(remaining));
    }
    s->position = s->size;
    return 0;
}

int wad_fclose(WadHandle handle) {
    if (std::FILE* stream = handle.Stream()) {
        std::fclose(stream);
        platform::ForgetPathCache();
        return 1;
    }
    if (WadFileSlot* s = SlotOf(handle))
        *s = WadFileSlot{};
    return 1;
}

int wad_fseek(WadHandle handle, std::int32_t offset, int origin) {
    WadFileSlot* s = SlotOf(handle);
    if (!s)
        return 1;
    if (origin == kWadSeekStart) {
        s->position = offset;
    } else if (origin == kWadSeekEnd) {
        // A negative offset steps back from the end: -4 in a member of 10 bytes gives position 6.
        s->position = std::int64_t{s->size} + offset;
    } else {
        s->position += offset;
    }
    return 1;
}

std::uint32_t wad_flength(WadHandle handle) {
    const WadFileSlot* s = SlotOf(handle);
    return s ? s->size : 0;
}

char* wad_fgets(char* destination, int capacity, WadHandle handle) {
    if (!destination || capacity <= 0)
        return nullptr;
    destination[0] = '\0';
    WadFileSlot* s = SlotOf(handle);
    if (!s || s->position < 0 || s->position >= s->size)
        return nullptr;
    int stored = 0;
    while (s->position < s->size) {
        const char c = static_cast<char>(s->base[s->position++]);
        if (c == '\n')
            break;
        // Bytes that do not fit are still consumed. With capacity 4, the line "abcdef" stores
        // "abc", and the next call starts after the line feed.
        if (stored < capacity - 1)
            destination[stored++] = c;
    }
    destination[stored] = '\0';
    return destination;
}
