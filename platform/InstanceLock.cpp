#include "platform/InstanceLock.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <mutex>

namespace platform {
namespace {

const char* Env(const char* name) {
    const char* value = std::getenv(name);
    return value && *value ? value : nullptr;
}

// The folder is this user's alone: a real folder (not a link), owned by the user, that no
// one else may enter or write.
bool PrivateFolder(const std::string& dir) {
    struct stat st {};
    return lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() &&
           (st.st_mode & 077) == 0;
}

// The descriptors of the locks this process holds. A child made by fork() without exec (as
// SDL's X11 message box is) would share each lock with this process and keep it after this
// process was killed, so that no copy could start again while the child lived: the child
// closes them before it runs anything else. Closing leaves the parent's lock in place.
std::array<std::atomic<int>, 8> heldLocks = {-1, -1, -1, -1, -1, -1, -1, -1};

void CloseHeldLocksInChild() {
    for (auto& fd : heldLocks) {
        const int held = fd.exchange(-1);
        if (held >= 0)
            close(held);
    }
}

bool RememberHeldLock(int fd) {
    static std::once_flag registered;
    std::call_once(registered, [] { pthread_atfork(nullptr, nullptr, CloseHeldLocksInChild); });
    for (auto& slot : heldLocks) {
        int expected = -1;
        if (slot.compare_exchange_strong(expected, fd))
            return true;
    }
    return false;
}

void ForgetHeldLock(int fd) {
    for (auto& slot : heldLocks) {
        int expected = fd;
        if (slot.compare_exchange_strong(expected, -1))
            return;
    }
}

}  // namespace

InstanceLock::~InstanceLock() {
    Release();
}

std::string InstanceLock::LockFolder() {
    if (const char* runtime = Env("XDG_RUNTIME_DIR"))
        return runtime;
    // Without a runtime folder: a folder of the user's own in the temporary folder, where
    // no other user can take the lock first.
    const char* tmp = Env("TMPDIR");
    return std::string(tmp ? tmp : "/tmp") + "/instance-locks-" + std::to_string(geteuid());
}

std::string InstanceLock::LockPath(const std::string& mutexName) {
    // Only plain characters go into the file name; anything else becomes '_'.
    std::string name;
    for (char c : mutexName) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                     c == '.' || c == '-' || c == '_';
        name += plain ? c : '_';
    }
    return LockFolder() + "/" + name + "." + std::to_string(getuid()) + ".lock";
}

int InstanceLock::Acquire(const std::string& mutexName) {
    Release();
    if (!Env("XDG_RUNTIME_DIR")) {
        const std::string dir = LockFolder();
        if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
            return -1;
        if (!PrivateFolder(dir))
            return -1;
    }
    // A link in place of the lock file, or a file of someone else, is not our lock.
    int fd = open(LockPath(mutexName).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return -1;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid()) {
        close(fd);
        return -1;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return 0;
    }
    // Without a place in the table a forked child could keep the lock alive.
    if (!RememberHeldLock(fd)) {
        close(fd);
        return -1;
    }
    fd_ = fd;
    return 1;
}

void InstanceLock::Release() {
    if (fd_ >= 0) {
        ForgetHeldLock(fd_);
        flock(fd_, LOCK_UN);
        close(fd_);
        fd_ = -1;
    }
}

}  // namespace platform
