#pragma once
// Whole-file loading of the game's data. A file is taken from the working directory when
// it exists there as a loose file, otherwise from the mounted data sources in mount order:
// data archives ("KR2.dat", members named "DATA\...") or plain folders.
//
// Archive format (little-endian, offsets absolute): a 256-byte header holding the offset of
// the first entry at byte 34 and the entry count at byte 38; entries of 22 bytes (name
// offset, unused, next entry offset, unpacked size, packed size, u16 unused), each followed
// directly by its NUL-terminated name and then by the member's zlib stream.
//
// Buffers returned by LoadDataFile hold the file's bytes followed by two zero bytes, belong
// to the caller and are freed with FreeDataFile. Window thread only.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// One member as read from an archive's entry table at open time.
struct DataArchiveEntry {
    std::string name;           // full member name, backslashes and case as stored
    std::int64_t dataOffset;    // entry offset + 22 + name length + 1
    std::int32_t nextOffset;    // offset of the following entry
    std::int32_t unpackedSize;  // bytes after inflating
    std::int32_t packedSize;    // bytes of the zlib stream
};

// A read-only archive. The file stays open from Open to Close; members are read with
// positioned reads and inflated whole.
class DataArchive {
public:
    DataArchive() = default;
    DataArchive(const DataArchive&) = delete;
    DataArchive& operator=(const DataArchive&) = delete;
    virtual ~DataArchive();

    // Opens an archive (a game path, resolved without regard to case) and reads its entry
    // table. 1 on success; 0 when the file is missing, too short, or its table is damaged
    // (logged), in which case nothing stays open.
    int Open(const char* path);
    // The member whose name equals `name` ignoring ASCII case (first match in file order),
    // inflated, with its unpacked size stored in *sizeOut; none when absent or damaged.
    char* FindMember(const char* name, int* sizeOut);
    // Reads and inflates one member; none (logged) when its bytes cannot be read or do not
    // inflate to exactly unpackedSize.
    char* ReadMember(std::int64_t dataOffset, std::int32_t packedSize, std::int32_t unpackedSize);
    void Close();

    const std::vector<DataArchiveEntry>& Entries() const { return entries_; }
    const char* FileName() const { return fileName_; }

private:
    char fileName_[256] = {};
    std::uint8_t header_[256] = {};
    int fd_ = -1;
    std::int64_t fileSize_ = 0;
    std::vector<DataArchiveEntry> entries_;
};

// What a mount produced: the archive, or the node's id when a plain folder was mounted.
struct DataMountHandle {
    DataArchive* archive = nullptr;
    int id = 0;
    explicit operator bool() const { return archive != nullptr || id != 0; }
};

// One mounted data source.
struct DataSourceNode {
    std::unique_ptr<DataArchive> archive;  // none for a plain folder
    std::string prefix;
    int flags = 0;
    int id = 0;
    virtual ~DataSourceNode() = default;
};

// The mounted data sources, oldest first.
class DataSourceList {
public:
    DataSourceList() = default;
    DataSourceList(const DataSourceList&) = delete;
    DataSourceList& operator=(const DataSourceList&) = delete;
    virtual ~DataSourceList() = default;

    // Bit 0 of flags: open path as an archive; bit 1: when that fails, mount a plain folder
    // instead of failing. A none path fails.
    DataMountHandle Mount(const char* path, const char* prefix, int flags);
    // Loose file, then every source from the oldest to the newest; none when nowhere.
    char* Load(const char* name);
    // A whole loose file (a game path) plus two zero bytes; none when missing or unreadable.
    char* ReadLooseFile(const char* path);
    // Unmounts everything (the sources otherwise live for the whole run).
    void Clear();

    int LastSize() const { return lastSize_; }
    int NodeCount() const { return static_cast<int>(nodes_.size()); }

private:
    int lastSize_ = 0;
    int mountCounter_ = 0;
    std::vector<std::unique_ptr<DataSourceNode>> nodes_;  // oldest first
};

// The program's one list of data sources.
extern DataSourceList DataSources;

// Called after each successful LoadDataFile with the buffer and its size.
using DataLoadCallback = void (*)(char* buffer, int size);

// Resets the loaded-file counter and mounts through DataSources.Mount. The game mounts
// ("KR2.dat", "DATA\\", 3).
DataMountHandle MountDataArchive(const char* path, const char* prefix, int flags);
// A data file, read whole; none when found nowhere (the counter and callback then stay).
char* LoadDataFile(const char* name);
// Size in bytes of the file read last (without the two zero bytes).
int LastDataFileSize();
void FreeDataFile(void* buffer);  // none is allowed
void ResetLoadCounter();
int GetLoadCounter();
void SetLoadCallback(DataLoadCallback callback);  // none removes it

// Owns a buffer from LoadDataFile.
struct DataFileDeleter {
    void operator()(char* p) const { FreeDataFile(p); }
};
using DataFilePtr = std::unique_ptr<char, DataFileDeleter>;

// Builds an archive image from (member name, bytes) pairs in the order given, each member
// one zlib stream. Used by the data tool and the tests. Empty when a name is empty, longer
// than 255 characters or holds a NUL, the image would pass 2 GB, or compression fails.
struct DataArchiveMember {
    std::string name;
    std::vector<std::uint8_t> bytes;
};
std::vector<std::uint8_t> BuildDataArchive(std::span<const DataArchiveMember> members);
