/*
 * Finds a named file on disk or in a mounted archive and returns it as one malloc'd buffer.
 * LoadDataFile asks DataSources, whose Load tries ReadLooseFile and then the mounted nodes; an
 * archive node goes through FindMember to ReadMember, which inflates the zlib stream.
 * DataArchive::Open checks the whole entry table up front, so lookups work from memory and touch
 * the file only for member bytes. The size of the last read, the load counter and the callback are
 * shared state without locking. BuildDataArchive writes the same layout that Open reads, so the
 * two must change together.
 */
#include "Engine/DataFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Engine/Log.h"
#include "platform/FileIO.h"
#include "platform/Paths.h"

DataSourceList DataSources;

namespace {

constexpr int kHeaderSize = 256;
constexpr int kEntrySize = 22;
constexpr int kNameRead = 256;
// A name offset closer than this to the end of the file makes Open fail, so BuildDataArchive pads
// short images.
constexpr int kMinNameBytes = 14;
constexpr std::size_t kMaxPath = 255;
// Deflate cannot expand data by more than about 1032:1, so a member claiming more than
// this many unpacked bytes per packed byte is damaged and would only fail to inflate.
constexpr std::int64_t kMaxInflateRatio = 1032;

int loadCounter = 0;
DataLoadCallback loadCallback = nullptr;

// Assembles the value byte by byte, so the host's byte order and alignment do not matter; the
// casts to unsigned keep a top byte of 0x80 or more from overflowing a signed shift.
std::int32_t ReadI32(const std::uint8_t* p) {
    return static_cast<std::int32_t>(
        static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
        static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24);
}

// Overwrites four bytes that must already exist in out: 0x120 at position 34 is stored as 20 01 00
// 00.
void PutI32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Reads exactly n bytes at offset; returns the count actually read.
std::int64_t ReadAt(int fd, std::int64_t offset, void* dst, std::size_t n) {
    std::size_t done = 0;
    auto* p = static_cast<std::uint8_t*>(dst);
    // pread may deliver less than asked, so the loop goes on until n bytes are in, the file ends
    // or an error occurs; callers detect failure by a count below n.
    while (done < n) {
        ssize_t r = pread(fd, p + done, n - done, static_cast<off_t>(offset + done));
        if (r < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (r == 0)
            break;
        done += static_cast<std::size_t>(r);
    }
    return static_cast<std::int64_t>(done);
}

// A buffer of size bytes plus two zero bytes, from the general allocator.
char* AllocateBuffer(std::size_t size) {
    // The two extra bytes let text scanners stop at a zero, and make even a size of 0 a real
    // allocation.
    auto* p = static_cast<char*>(std::malloc(size + 2));
    if (p) {
        p[size] = 0;
        p[size + 1] = 0;
    }
    return p;
}

}  // namespace

// ---- DataArchive ----

DataArchive::~DataArchive() {
    Close();
}

int DataArchive::Open(const char* path) {
    Close();
    if (!path)
        return 0;
    std::string real = platform::ResolveExisting(path);
    if (real.empty())
        return 0;
    int fd = open(real.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return 0;
    }
    fd_ = fd;
    fileSize_ = st.st_size;
    std::snprintf(fileName_, sizeof fileName_, "%s", path);

    auto fail = [this](const char* why, long long value) {
        LogPrint("Archive %s damaged: %s (%lld)\n", fileName_, why, value);
        Close();
        return 0;
    };

    if (ReadAt(fd_, 0, header_, kHeaderSize) < kHeaderSize) {
        Close();
        return 0;
    }
    std::int32_t first = ReadI32(header_ + 34);
    std::int32_t count = ReadI32(header_ + 38);
    // An archive without entries counts as open; every lookup in it then finds nothing.
    if (count <= 0)
        return 1;
    // Every entry takes 22 bytes of the file, which bounds the count it can hold.
    if (count > fileSize_ / kEntrySize)
        return fail("entry count exceeds the file", count);
    entries_.reserve(static_cast<std::size_t>(count));

    std::int64_t at = first;
    // The entries form a linked list, but count ends the walk, so a chain that loops back cannot
    // run forever and the last entry's next offset is never followed.
    for (std::int32_t i = 0; i < count; ++i) {
        std::uint8_t entry[kEntrySize];
        if (at < 0 || at + kEntrySize > fileSize_ ||
            ReadAt(fd_, at, entry, kEntrySize) < kEntrySize) {
            return fail("entry outside the file", at);
        }
        std::int32_t nameOffset = ReadI32(entry + 0);
        std::int32_t next = ReadI32(entry + 8);
        std::int32_t unpacked = ReadI32(entry + 12);
        std::int32_t packed = ReadI32(entry + 16);
        if (nameOffset < 0 || nameOffset >= fileSize_)
            return fail("name outside the file", nameOffset);
        char name[kNameRead];
        std::int64_t got = ReadAt(fd_, nameOffset, name, kNameRead);
        if (got < kMinNameBytes)
            return fail("name too close to the end", nameOffset);
        // The name and its terminator must lie within the bytes read (at most 255 + 1).
        const char* nul =
            static_cast<const char*>(std::memchr(name, '\0', static_cast<std::size_t>(got)));
        if (!nul)
            return fail("name without terminator", nameOffset);
        std::size_t nameLen = static_cast<std::size_t>(nul - name);
        if (unpacked < 0 || packed < 0)
            return fail("negative member size", std::min(unpacked, packed));
        // The data position is derived, not read from bytes 4 to 7 of the entry: an entry at 256
        // with a 10-character name has its data at 256 + 22 + 10 + 1 = 289.
        std::int64_t dataOffset = at + kEntrySize + static_cast<std::int64_t>(nameLen) + 1;
        if (dataOffset + packed > fileSize_)
            return fail("member data outside the file", dataOffset);
        entries_.push_back({std::string(name, nameLen), dataOffset, next, unpacked, packed});
        at = next;
    }
    return 1;
}

char* DataArchive::FindMember(const char* name, int* sizeOut) {
    if (!name)
        return nullptr;
    for (const DataArchiveEntry& e : entries_) {
        // The first match decides: if its data is damaged, later members of the same name in this
        // archive are not tried.
        if (platform::EqualsNoCase(e.name, name)) {
            if (sizeOut)
                *sizeOut = e.unpackedSize;
            return ReadMember(e.dataOffset, e.packedSize, e.unpackedSize);
        }
    }
    return nullptr;
}

char* DataArchive::ReadMember(std::int64_t dataOffset, std::int32_t packedSize,
                              std::int32_t unpackedSize) {
    if (fd_ < 0 || packedSize < 0 || unpackedSize < 0)
        return nullptr;
    // The claimed size is checked before anything is allocated: 100 packed bytes allow at most 101
    // * 1032 = 104232. The 64-bit arithmetic keeps the product from overflowing.
    if (unpackedSize > (static_cast<std::int64_t>(packedSize) + 1) * kMaxInflateRatio) {
        LogPrint("Archive %s: member at %lld cannot inflate to %d bytes\n", fileName_,
                 static_cast<long long>(dataOffset), unpackedSize);
        return nullptr;
    }
    std::vector<std::uint8_t> packed(static_cast<std::size_t>(packedSize));
    if (ReadAt(fd_, dataOffset, packed.data(), packed.size()) <
        static_cast<std::int64_t>(packed.size())) {
        LogPrint("Archive %s: member at %lld reads short\n", fileName_,
                 static_cast<long long>(dataOffset));
        return nullptr;
    }
    char* out = AllocateBuffer(static_cast<std::size_t>(unpackedSize));
    if (!out)
        return nullptr;
    uLongf outLen = static_cast<uLongf>(unpackedSize);
    // uncompress wants a non-null destination even for an empty member.
    int rc = uncompress(reinterpret_cast<Bytef*>(out), &outLen, packed.data(),
                        static_cast<uLong>(packed.size()));
    // uncompress sets outLen to the bytes produced, so a valid stream that yields less than the
    // table claims is refused as well.
    if (rc != Z_OK || outLen != static_cast<uLongf>(unpackedSize)) {
        LogPrint("Archive %s: member at %lld does not inflate to %d bytes\n", fileName_,
                 static_cast<long long>(dataOffset), unpackedSize);
        std::free(out);
        return nullptr;
    }
    return out;
}

void DataArchive::Close() {
    entries_.clear();
    entries_.shrink_to_fit();
    if (fd_ >= 0)
        close(fd_);
    fd_ = -1;
    fileSize_ = 0;
}

// ---- DataSourceList ----

DataMountHandle DataSourceList::Mount(const char* path, const char* prefix, int flags) {
    if (!path)
        return {};
    std::unique_ptr<DataArchive> archive;
    // With flags 3 a missing or damaged archive turns into a folder node; with 1 the mount fails;
    // without bit 0 the path is only checked for none.
    if (flags & 1) {
        archive = std::make_unique<DataArchive>();
        if (!archive->Open(path)) {
            archive.reset();
            if (!(flags & 2))
                return {};
        }
    }
    auto node = std::make_unique<DataSourceNode>();
    node->archive = std::move(archive);
    node->prefix = prefix ? prefix : "";
    node->flags = flags;
    node->id = ++mountCounter_;
    // Built before the move, which empties node. The archive pointer stays valid as nodes_ grows,
    // because the vector moves only the owning pointers.
    DataMountHandle handle{node->archive.get(), node->archive ? 0 : node->id};
    nodes_.push_back(std::move(node));
    return handle;
}

char* DataSourceList::ReadLooseFile(const char* path) {
    if (!path || !*path)
        return nullptr;
    std::string real = platform::ResolveExisting(path);
    if (real.empty())
        return nullptr;
    auto bytes = platform::ReadWholeFile(real);
    if (!bytes || bytes->size() > static_cast<std::size_t>(INT_MAX))
        return nullptr;
    char* out = AllocateBuffer(bytes->size());
    if (!out)
        return nullptr;
    if (!bytes->empty())
        std::memcpy(out, bytes->data(), bytes->size());
    lastSize_ = static_cast<int>(bytes->size());
    return out;
}

char* DataSourceList::Load(const char* name) {
    if (!name)
        return nullptr;
    // A loose file wins over any mounted copy, so a file placed in the working directory replaces
    // the archive's member.
    if (char* p = ReadLooseFile(name))
        return p;
    for (const auto& node : nodes_) {
        // The prefix is joined without adding a separator, so it must bring its own: "DATA\" plus
        // "A.PCX" gives "DATA\A.PCX".
        std::string full = node->prefix + name;
        if (full.size() > kMaxPath)
            full.resize(kMaxPath);
        if (node->archive) {
            if (char* p = node->archive->FindMember(full.c_str(), &lastSize_))
                return p;
        } else {
            if (char* p = ReadLooseFile(full.c_str()))
                return p;
            if (char* p = ReadLooseFile(name))
                return p;
        }
    }
    return nullptr;
}

void DataSourceList::Clear() {
    // Destroys the archives too, so archive pointers in earlier mount handles become invalid.
    nodes_.clear();
}

// ---- loader functions ----

DataMountHandle MountDataArchive(const char* path, const char* prefix, int flags) {
    loadCounter = 0;
    return DataSources.Mount(path, prefix, flags);
}

char* LoadDataFile(const char* name) {
    char* p = DataSources.Load(name);
    if (p) {
        ++loadCounter;
        // The callback sees the buffer before the caller does; the caller still owns and frees it,
        // so the callback must not.
        if (loadCallback)
            loadCallback(p, DataSources.LastSize());
    }
    return p;
}

int LastDataFileSize() {
    return DataSources.LastSize();
}

void FreeDataFile(void* buffer) {
    std::free(buffer);
}

void ResetLoadCounter() {
    loadCounter = 0;
}

int GetLoadCounter() {
    return loadCounter;
}

void SetLoadCallback(DataLoadCallback callback) {
    loadCallback = callback;
}

// ---- writer ----

std::vector<std::uint8_t> BuildDataArchive(std::span<const DataArchiveMember> members) {
    std::vector<std::uint8_t> out(kHeaderSize, 0);
    static constexpr char kTag[] = "KR2 data archive";
    std::memcpy(out.data(), kTag, sizeof kTag - 1);
    PutI32(out, 34, kHeaderSize);
    PutI32(out, 38, static_cast<std::uint32_t>(members.size()));
    std::size_t lastName = 0;
    for (std::size_t i = 0; i < members.size(); ++i) {
        const DataArchiveMember& m = members[i];
        // The reader takes a name and its terminator from at most 256 bytes.
        if (m.name.empty() || m.name.size() > kMaxPath || m.name.find('\0') != std::string::npos) {
            return {};
        }
        // compressBound gives the worst case for the buffer; compress2 then sets packedLen to the
        // real length, which the offsets below use.
        uLongf packedLen = compressBound(static_cast<uLong>(m.bytes.size()));
        std::vector<std::uint8_t> packed(packedLen);
        if (compress2(packed.data(), &packedLen, m.bytes.data(), static_cast<uLong>(m.bytes.size()),
                      Z_BEST_COMPRESSION) != Z_OK) {
            return {};
        }
        std::size_t entry = out.size();
        std::size_t name = entry + kEntrySize;
        std::size_t data = name + m.name.size() + 1;
        std::size_t next = data + packedLen;
        // Growing with zeros supplies the name's terminator and the unused last two bytes of the
        // entry.
        out.resize(next, 0);
        PutI32(out, entry + 0, static_cast<std::uint32_t>(name));
        PutI32(out, entry + 4, static_cast<std::uint32_t>(data));
        PutI32(out, entry + 8, i + 1 < members.size() ? static_cast<std::uint32_t>(next) : 0);
        PutI32(out, entry + 12, static_cast<std::uint32_t>(m.bytes.size()));
        PutI32(out, entry + 16, static_cast<std::uint32_t>(packedLen));
        std::memcpy(out.data() + name, m.name.data(), m.name.size());
        std::memcpy(out.data() + data, packed.data(), packedLen);
        lastName = name;
    }
    // Offsets cast to 32 bits above may have been cut in a larger image, so such an image is
    // dropped whole.
    if (out.size() > static_cast<std::size_t>(INT32_MAX))
        return {};  // offsets are int32
    // The reader wants at least 14 bytes from every name offset to the end of the file.
    if (!members.empty() && out.size() < lastName + kMinNameBytes) {
        // An empty member named "A" with an 8-byte stream ends at 288 while its name sits at 278,
        // so the image grows to 292.
        out.resize(lastName + kMinNameBytes, 0);
    }
    return out;
}
