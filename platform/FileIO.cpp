#include "platform/FileIO.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/Paths.h"

namespace platform {
namespace {

// Closes a descriptor when it goes out of scope.
struct Fd {
    int fd = -1;
    explicit Fd(int f) : fd(f) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (fd >= 0)
            close(fd);
    }
};

bool WriteAll(int fd, const std::uint8_t* p, std::size_t n) {
    while (n > 0) {
        ssize_t w = write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> ReadWholeFile(const std::string& path) {
    Fd f(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (f.fd < 0)
        return std::nullopt;
    struct stat st {};
    if (fstat(f.fd, &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    std::vector<std::uint8_t> data;
    data.reserve(static_cast<std::size_t>(st.st_size));
    std::uint8_t chunk[65536];
    for (;;) {
        ssize_t r = read(f.fd, chunk, sizeof chunk);
        if (r < 0) {
            if (errno == EINTR)
                continue;
            return std::nullopt;
        }
        if (r == 0)
            break;
        data.insert(data.end(), chunk, chunk + r);
    }
    return data;
}

namespace {

// The folder that holds path ("." for a bare name) and the name within it.
void SplitPath(const std::string& path, std::string& dir, std::string& name) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) {
        dir = ".";
        name = path;
    } else {
        dir = slash == 0 ? "/" : path.substr(0, slash);
        name = path.substr(slash + 1);
    }
}

// Removes "NAME.tmp.PID" files that a write of another process, since ended, left behind
// (killed between naming its temporary and the rename).
void RemoveStaleTemporaries(const std::string& dir, const std::string& name) {
    DIR* d = opendir(dir.c_str());
    if (!d)
        return;
    const std::string prefix = name + ".tmp.";
    while (const dirent* e = readdir(d)) {
        const char* n = e->d_name;
        if (std::strncmp(n, prefix.c_str(), prefix.size()) != 0)
            continue;
        const char* digits = n + prefix.size();
        char* end = nullptr;
        errno = 0;
        const long pid = std::strtol(digits, &end, 10);
        if (*digits < '1' || *digits > '9' || *end != '\0' || errno != 0 || pid <= 0 ||
            pid > 0x3FFFFFFF)
            continue;
        if (pid == getpid() || kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH)
            continue;  // ours (replaced below), or a write of a live process
        struct stat st {};
        const std::string full = dir + "/" + n;
        if (lstat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid())
            unlink(full.c_str());
    }
    closedir(d);
}

}  // namespace

bool WriteFileAtomic(const std::string& path, std::span<const std::uint8_t> bytes) {
    std::string dir, name;
    SplitPath(path, dir, name);
    RemoveStaleTemporaries(dir, name);
    // The old file's permissions carry over to the new one.
    mode_t mode = 0644;
    struct stat old {};
    const bool keepMode = stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    if (keepMode)
        mode = old.st_mode & 07777;

    // The bytes go to an unnamed file in the same folder, which a killed write leaves
    // nothing of; it gets its temporary name only once it is whole. Folders that cannot
    // hold unnamed files get a named temporary from the start.
    const std::string tmp = path + ".tmp." + std::to_string(getpid());
    bool named = false;
    Fd f(open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode));
    if (f.fd < 0) {
        unlink(tmp.c_str());
        f.fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (f.fd < 0)
            return false;
        named = true;
    }
    if (!WriteAll(f.fd, bytes.data(), bytes.size()) || (keepMode && fchmod(f.fd, mode) != 0) ||
        fsync(f.fd) != 0) {
        if (named)
            unlink(tmp.c_str());
        return false;
    }
    if (!named) {
        const std::string self = "/proc/self/fd/" + std::to_string(f.fd);
        unlink(tmp.c_str());
        if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, tmp.c_str(), AT_SYMLINK_FOLLOW) != 0)
            return false;
    }
    if (rename(tmp.c_str(), path.c_str()) != 0) {
        unlink(tmp.c_str());
        return false;
    }
    // The rename itself reaches the disk with the folder.
    Fd folder(open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.fd >= 0)
        fsync(folder.fd);
    ForgetPathCache();
    return true;
}

bool WriteFileAtomic(const std::string& path, std::string_view text) {
    return WriteFileAtomic(
        path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

bool RemoveFile(const std::string& path) {
    bool ok = unlink(path.c_str()) == 0;
    if (ok)
        ForgetPathCache();
    return ok;
}

}  // namespace platform
