// GameObject::Explode: the burst of debris, the sound, the score and its popup.
#include <string>

#include "arcade/App.h"
#include "arcade/Debris.h"
#include "arcade/Random.h"
#include "arcade/TextEffect.h"

namespace {

// A position truncated toward 0, held inside the int range first (NaN gives 0).
int TruncatePosition(float v) {
    if (!(v > -2147483520.0f && v < 2147483520.0f)) {
        return v > 0.0f ? 2147483520 : (v < 0.0f ? -2147483520 : 0);
    }
    return int(v);
}

// The number of shards for a radius: 24 x 1.5 x radius, truncated. More than the pool holds
// would only restart shards of the same explosion, so the count stops there; a radius that
// is negative or not a number makes none.
int ShardCount(float radius) {
    const float n = kDebrisFactor * radius * 1.5f;
    if (!(n > 0.0f)) {
        return 0;
    }
    return n >= float(kDebrisPoolSize) ? kDebrisPoolSize : int(n);
}

// The corner a score popup leaves toward, by the quadrant of the exploding object.
const char* PopupCorner(int ix, int iy) {
    if (ix > 0) {
        return iy > 0 ? "TOP_RIGHT" : "BOTTOM_RIGHT";
    }
    return iy > 0 ? "TOP_LEFT" : "BOTTOM_LEFT";
}

void ScoreExplosion(GameObject& o) {
    if (PlayerList.current == nullptr) {
        return;
    }
    ExplosionStage* stage = ExplosionStageState;
    const int step = o.stepIndex[0];
    const int cluster = step >= 0 && step < kStepsPerTrack ? o.steps[0][step].cluster : 0;
    if (cluster > 0 && cluster < kClusterCount && stage != nullptr &&
        stage->clusterMembers != nullptr) {
        if (--stage->clusterMembers[cluster] <= 0) {
            o.points = kClusterBonus;
        }
    }
    AddScore(*PlayerList.current, o.points);
    if (o.points != 0 && stage != nullptr && stage->killCount != nullptr) {
        ++*stage->killCount;
    }
    if (o.points < 100 || stage == nullptr || stage->scoreFontName == nullptr) {
        return;
    }
    const int ix = TruncatePosition(*o.posX);
    const int iy = TruncatePosition(*o.posY);
    TextList.InsertBeforeCurrent();
    const std::string text = std::to_string(o.points);
    TextList.current->Setup(text.c_str(), stage->scoreFontName, "RIGHT", PopupCorner(ix, iy),
                            "NONE", 0, 950, 0, 0, "SQUARED", "SQUARED", "SQUARED", "", "", "",
                            float(ix), float(iy), 0);
}

}  // namespace

void GameObject::Explode(float scale) {
    // Before the banks are known ("ed0" not registered, or nothing loaded yet) there are no
    // frames to show: no debris, but the points are still paid.
    const int shards = FirstDebrisFrame >= 0 ? ShardCount(radius) : 0;
    for (int i = 0; i < shards; ++i) {
        DebrisShard& s = DebrisPool[std::size_t(DebrisRing)];
        SpawnDebris(s);
        *s.posX = *posX;
        *s.posY = *posY;
        *s.posZ = *posZ;
        for (int k = 0; k < 3; ++k) {
            s.speed[k] = 2.0f * radius * s.speed[k] + 0.001f * scale * speed[k];
        }
        switch (explosionColour) {
            case COLOR_DEFAULT:
                s.frameTime = kDefaultColourFrameTime;
                if (RandomBelow(4) == 0) {
                    s.frame = 8 * kBankFrames;
                    for (int k = 0; k < 2; ++k) {
                        const float own = 0.001f * scale * speed[k];
                        s.speed[k] = (s.speed[k] - own) * 2.5f + own;
                    }
                } else {
                    s.frame = 9 * kBankFrames;
                }
                break;
            case COLOR_RANDOM:
                explosionColour = RuntimeRand() % 8;
                s.frame = s.frame % kBankFrames + kBankFrames * explosionColour;
                break;
            case COLOR_MIXED:
                s.frame = s.frame % kBankFrames + kBankFrames * (RuntimeRand() % 8);
                break;
            default:
                if (explosionColour >= COLOR_GREY && explosionColour <= COLOR_CYAN) {
                    s.frame = s.frame % kBankFrames + kBankFrames * explosionColour;
                }
                break;
        }
    }
    if (exploSound != nullptr) {
        exploSound->Play();
    }
    ScoreExplosion(*this);
}
