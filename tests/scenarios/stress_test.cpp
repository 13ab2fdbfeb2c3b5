// A long random run of the real program: ten thousand user actions from a
// seeded generator, whatever box or dialog comes up answered as it comes, and
// files changed behind the program's back. After every action the user's text
// and the caption are checked (stress_shadow.h).
//
// VINTREL_STRESS_SEED replays a run (the seed is printed); VINTREL_STRESS_ACTIONS
// changes its length. scripts/stress runs a range of seeds, longer.
#include "scenario.h"
#include "stress_run.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace scenario {
namespace {

constexpr std::uint64_t defaultSeed = 0x5EED2024;
constexpr long defaultActions = 10000;

std::uint64_t seedFromEnvironment() {
    const char* text = std::getenv("VINTREL_STRESS_SEED");
    return text != nullptr && *text != '\0' ? std::strtoull(text, nullptr, 0) : defaultSeed;
}

long actionsFromEnvironment() {
    const char* text = std::getenv("VINTREL_STRESS_ACTIONS");
    return text != nullptr && *text != '\0' ? std::strtol(text, nullptr, 0) : defaultActions;
}

using Stress = Scenario;

TEST_F(Stress, RandomActionsLoseNoTypedTextAndKeepTheCaptionTrue) {
    const std::uint64_t seed = seedFromEnvironment();
    const long actions = actionsFromEnvironment();
    std::printf("stress: seed %llu, %ld actions (VINTREL_STRESS_SEED and VINTREL_STRESS_ACTIONS "
                "change them)\n",
                static_cast<unsigned long long>(seed), actions);
    Dice dice(seed);
    World world(notes(), profile(), profile().string(), dice);
    world.prepare();
    StressRun run(world, dice, seed, actions);
    const auto start = std::chrono::steady_clock::now();
    run.runUntilDone();
    run.printSummary(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
}

} // namespace
} // namespace scenario
