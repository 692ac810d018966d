/*
 * Walks a game path one component at a time, building the real path as it goes. Each component is
 * tried as spelt with stat, and only on a miss compared with the folder's cached listing. The
 * cache is shared by all callers under one lock, and ForgetPathCache must run after files change
 * for the case-insensitive search to see them.
 */
#include "platform/Paths.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <vector>

namespace platform {
namespace {

char FoldAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::mutex cacheLock;
std::map<std::string, std::vector<std::string>> listings;  // folder -> sorted names

// The caller holds cacheLock. Map entries do not move on insertion, so the reference lasts until
// the cache is cleared. A folder that cannot be opened is cached as an empty list.
const std::vector<std::string>& Listing(const std::string& dir) {
    auto it = listings.find(dir);
    if (it != listings.end())
        return it->second;
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.empty() ? "." : dir.c_str())) {
        while (dirent* e = readdir(d)) {
            std::string n = e->d_name;
            if (n != "." && n != "..")
                names.push_back(std::move(n));
        }
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return listings.emplace(dir, std::move(names)).first->second;
}

// Empty components vanish: "Texts\\eng//a.txt" gives Texts, eng and a.txt.
std::vector<std::string> SplitComponents(std::string_view path) {
    std::vector<std::string> parts;
    std::string cur;
    for (char c : path) {
        if (c == '\\' || c == '/') {
            if (!cur.empty())
                parts.push_back(std::move(cur));
            // A moved-from string has an unspecified value, so it is emptied explicitly.
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty())
        parts.push_back(std::move(cur));
    return parts;
}

bool Exists(const std::string& p) {
    struct stat st {};
    return stat(p.c_str(), &st) == 0;
}

// An empty dir stands for the working folder; adding a slash there would make the path absolute.
std::string Join(const std::string& dir, const std::string& name) {
    if (dir.empty())
        return name;
    if (dir == "/")
        return "/" + name;
    return dir + "/" + name;
}

// Finds the on-disk name of one component inside dir; empty when none matches.
std::string MatchComponent(const std::string& dir, const std::string& name) {
    if (name == "." || name == "..")
        return name;
    // Asking the file system first also finds a new file of this exact spelling when the cached
    // listing is older.
    if (Exists(Join(dir, name)))
        return name;
    // With both "A.txt" and "a.txt" on disk, "a.TXT" finds "A.txt", since capitals sort first.
    for (const std::string& n : Listing(dir)) {
        if (EqualsNoCase(n, name))
            return n;
    }
    return {};
}

// Resolves all components; when allowMissingLast, a missing last component is kept as is.
std::string Resolve(std::string_view gamePath, bool allowMissingLast) {
    if (gamePath.empty())
        return {};
    const bool absolute = gamePath.front() == '/' || gamePath.front() == '\\';
    std::vector<std::string> parts = SplitComponents(gamePath);
    std::string dir = absolute ? "/" : "";
    if (parts.empty())
        return absolute ? "/" : "";
    std::lock_guard guard(cacheLock);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        std::string found = MatchComponent(dir, parts[i]);
        if (found.empty()) {
            // A missing parent still fails, so for "saves\new.ini" the folder must exist and only
            // new.ini may be absent.
            if (allowMissingLast && i + 1 == parts.size()) {
                found = parts[i];
            } else {
                return {};
            }
        }
        dir = Join(dir, found);
    }
    return dir;
}

}  // namespace

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (FoldAscii(a[i]) != FoldAscii(b[i]))
            return false;
    }
    return true;
}

std::string ResolveExisting(std::string_view gamePath) {
    return Resolve(gamePath, false);
}

std::string ResolveForWrite(std::string_view gamePath) {
    return Resolve(gamePath, true);
}

void ForgetPathCache() {
    std::lock_guard guard(cacheLock);
    listings.clear();
}

}  // namespace platform
