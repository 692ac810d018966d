#pragma once
// The file layer over the resource archive: a small stdio-like interface whose handles
// name members in memory. Every open member takes one of 256 slots holding its read
// position; two opens of one member are the same handle and share the first slot's
// position. A name the archive lacks is reported in a message box ("Could not open: %s",
// caption "ERROR") and gives the null handle, on which every operation does nothing.
#include <cstdint>
#include <cstdio>

// A file-layer handle: null (no such member), a member, or a stream opened on disk for
// writing (mode with "w"), or the failure of such an open. Two handles of one member are
// equal.
class WadHandle {
public:
    constexpr WadHandle() = default;
    static WadHandle Member(const std::uint8_t* base) { return {Kind::Member, base}; }
    static WadHandle Disk(std::FILE* stream) { return {Kind::Disk, stream}; }
    static WadHandle DiskFailed() { return {Kind::DiskFailed, nullptr}; }

    bool IsNull() const { return kind_ == Kind::None; }
    bool IsMember() const { return kind_ == Kind::Member; }
    bool IsDisk() const { return kind_ == Kind::Disk; }
    bool IsDiskFailure() const { return kind_ == Kind::DiskFailed; }
    explicit operator bool() const { return kind_ == Kind::Member || kind_ == Kind::Disk; }
    const std::uint8_t* MemberBase() const {
        return IsMember() ? static_cast<const std::uint8_t*>(value_) : nullptr;
    }
    std::FILE* Stream() const {
        return IsDisk() ? static_cast<std::FILE*>(const_cast<void*>(value_)) : nullptr;
    }
    bool operator==(const WadHandle&) const = default;

private:
    enum class Kind : std::uint8_t { None, Member, Disk, DiskFailed };
    constexpr WadHandle(Kind kind, const void* value) : kind_(kind), value_(value) {}
    Kind kind_ = Kind::None;
    const void* value_ = nullptr;
};

inline constexpr int kWadSlotCount = 256;
inline constexpr int kWadSeekStart = 2;  // any other origin than these counts from the
inline constexpr int kWadSeekEnd = 4;    // current position

// Opens a member ("rb", "r", ...) or, with "w" in the mode, a file on disk.
WadHandle wad_fopen(const char* name, const char* mode);

// Copies count bytes and advances. 1 when all were copied; else copies what remains, moves
// to the end and gives 0. A position outside the member copies nothing and gives 0.
int wad_fread(WadHandle handle, void* destination, std::uint32_t count);

// Frees the handle's slot (and closes a disk stream). 1.
int wad_fclose(WadHandle handle);

// Moves the position; it may leave the member, where reads then copy nothing. 1.
int wad_fseek(WadHandle handle, std::int32_t offset, int origin);

// The member's length; 0 for an unknown handle.
std::uint32_t wad_flength(WadHandle handle);

// Reads one line (without its line feed; a carriage return stays) into destination,
// storing at most capacity - 1 bytes and a NUL; the rest of a longer line is skipped.
// At the end of the member: destination "" and null.
char* wad_fgets(char* destination, int capacity, WadHandle handle);

// Slots: the first whose base is the handle's (or -1), and recording a new one in a free
// slot, else over the one opened longest ago.
struct WadFileSlot {
    const std::uint8_t* base = nullptr;  // null: free
    std::int64_t position = 0;           // from base; may lie outside 0..size
    std::uint32_t size = 0;
    std::uint64_t openOrder = 0;
};
int wad_FindSlot(WadHandle handle);
int wad_AddSlot(const std::uint8_t* base, std::uint32_t size);  // the slot used
const WadFileSlot& _wad_Slot(int slot);
void _wad_CloseAll();  // frees every slot (tests, tools)
