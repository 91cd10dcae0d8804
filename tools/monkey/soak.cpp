#include "soak.h"

#include <cstdio>

#include "engine/core/log.h"
#include "engine/core/ref.h"
#include "game_probe.h"
#include "session.h"
#include "shell/HouseTable.h"
#include "shell/UpdateLayer.h"

namespace monkey {
namespace {

// Every house, then the street and the home intro again (the hubs): 18
// stops, so switch 100 and switch 1,000 land in the same house and their
// figures compare like with like.
constexpr int kExtraStops[] = {1, 16};
constexpr int kFirstMeasure = 100;
constexpr double kMostGrowth = 0.01;

int stop(int i) {
    const int cycle = kAllHouseCount + int(std::size(kExtraStops));
    const int k = i % cycle;
    return k < kAllHouseCount ? kAllHouses[k] : kExtraStops[k - kAllHouseCount];
}

void print(const char* when, const Figures& f) {
    std::printf("after %s switches: heap %zu bytes, live objects %zu, live textures %zu (%zu cached)\n", when,
                f.heapBytes, f.liveObjects, f.liveTextures, f.cachedTextures);
}

}  // namespace

int runSoak(int switches) {
    if (switches < kFirstMeasure) {
        std::printf("soak: needs at least %d switches\n", kFirstMeasure);
        return 2;
    }
    eng::setLogSink([](eng::LogLevel, const char*, const std::string&) {});
    Session session(1);
    if (!session.playFromTitle()) {
        eng::setLogSink(nullptr);
        std::printf("soak: the title did not lead into the rooms\n");
        return 1;
    }
    Figures first;
    int failed = 0;
    for (int i = 1; i <= switches; ++i) {
        const int house = stop(i);
        // A switch asked while one runs is dropped: wait for the room host.
        session.waitFor([] { return !switching(); }, 5.0);
        UpdateLayer::setLoading(house, 0);
        if (!session.waitFor([house] { return inHouse(house); }, 5.0)) {
            if (++failed <= 5) std::printf("soak: switch %d to house %d did not land\n", i, house);
        }
        session.frames(60);  // the room settles: intros start, pictures load
        session.host().clear();
        if (i == kFirstMeasure || i == switches) {
            eng::drainAutoreleasePool();
            const Figures f = measure();
            print(std::to_string(i).c_str(), f);
            if (i == kFirstMeasure) first = f;
        }
    }
    eng::setLogSink(nullptr);
    const Figures last = measure();
    const double growth = first.heapBytes ? (double(last.heapBytes) - double(first.heapBytes)) / double(first.heapBytes) : 0;
    std::printf("heap growth from switch %d to %d: %+.2f %% (limit %+.0f %%); switches that did not land: %d\n",
                kFirstMeasure, switches, growth * 100, kMostGrowth * 100, failed);
    return growth <= kMostGrowth && failed == 0 ? 0 : 1;
}

}  // namespace monkey
