/*
 * Stands in for a real module player by keeping loaded modules in a map and flipping their flags.
 * Load hands out a handle, and the other module calls look it up and return 0 when it is unknown.
 * Most calls also add a line to a list, so tests can compare their order; SetAmplify and ErrorCode
 * leave no line.
 */
#pragma once
// A module player that records the calls the music code makes.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Engine/Music.h"

class FakeMusicBackend : public MusicBackend {
public:
    struct Module {
        std::string bytes;
        int amplify = 50;
        bool playing = false;
        bool paused = false;
    };
    std::map<std::uint32_t, Module> modules;
    std::vector<std::string> calls;
    // Starts at 1 because Load returns 0 for failure.
    std::uint32_t nextHandle = 1;
    bool failLoad = false;
    int loads = 0;

    int Init() override { return Record("Init"), 1; }
    int Start() override { return Record("Start"), 1; }
    int Stop() override { return Record("Stop"), 1; }
    // Drops the modules but not the handle count, so a handle from before stays unknown.
    int Free() override {
        Record("Free");
        modules.clear();
        return 1;
    }
    // A failing load is still recorded and counted. The bytes are copied, so the caller may
    // release its data afterwards.
    std::uint32_t Load(const void* data, std::size_t size, std::uint32_t flags) override {
        Record("Load " + std::to_string(flags));
        ++loads;
        if (failLoad)
            return 0;
        Module m;
        m.bytes.assign(static_cast<const char*>(data), size);
        modules[nextHandle] = m;
        return nextHandle++;
    }
    // Leaves paused as it was: a paused module stays silent until Resume.
    int Play(std::uint32_t h) override {
        Record("Play " + std::to_string(h));
        auto* m = Find(h);
        return m ? (m->playing = true, 1) : 0;
    }
    int FreeModule(std::uint32_t h) override {
        Record("FreeModule " + std::to_string(h));
        return modules.erase(h) ? 1 : 0;
    }
    int SetAmplify(std::uint32_t h, int a) override {
        auto* m = Find(h);
        return m ? (m->amplify = a, 1) : 0;
    }
    int Pause(std::uint32_t h) override {
        Record("Pause " + std::to_string(h));
        auto* m = Find(h);
        return m ? (m->paused = true, 1) : 0;
    }
    int Resume(std::uint32_t h) override {
        Record("Resume " + std::to_string(h));
        auto* m = Find(h);
        return m ? (m->paused = false, 1) : 0;
    }
    int ErrorCode() override { return 41; }

    Module* Find(std::uint32_t h) {
        auto it = modules.find(h);
        return it == modules.end() ? nullptr : &it->second;
    }
    // The only module that plays and is not paused, its contents; empty when none or several.
    std::string Audible() {
        std::string found;
        int n = 0;
        // Counts the matches, because two modules sounding at once must not pass for one.
        for (auto& [h, m] : modules)
            if (m.playing && !m.paused)
                found = m.bytes, ++n;
        return n == 1 ? found : std::string();
    }

private:
    void Record(const std::string& s) { calls.push_back(s); }
};
