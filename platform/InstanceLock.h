#pragma once
// Single-instance guard standing in for a named system mutex: an exclusive flock on a
// lock file named after the mutex, in the user's runtime folder ($XDG_RUNTIME_DIR, else a
// folder private to the user in $TMPDIR or /tmp). The lock file is never followed through a
// link and must belong to the user. The lock is held for as long as the object lives and
// dies with the process; a child process never shares it (forked children close it, exec
// closes it).
#include <string>

namespace platform {

class InstanceLock {
public:
    InstanceLock() = default;
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;
    ~InstanceLock();

    // 1 when this process now holds the lock; 0 when another process holds it; -1 when
    // the lock file cannot be made at all.
    int Acquire(const std::string& mutexName);
    void Release();

    // The lock file a mutex name maps to, and the folder that holds it.
    static std::string LockPath(const std::string& mutexName);
    static std::string LockFolder();

private:
    int fd_ = -1;
};

}  // namespace platform
