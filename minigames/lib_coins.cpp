#include "minigames/lib_coins.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "app/settings.hpp"
#include "app/startup.hpp"
#include "app/utils.hpp"

namespace lib_coins {

namespace {

// What the wallet keeps for a run.
struct Run {
    int coins = 0;
    bool flying = false;
};

Run& run_state() {
    static Run run;
    return run;
}

int within_bounds(int64_t n) {
    return static_cast<int>(std::clamp<int64_t>(n, 0, kMaxCoins));
}

platform::ParticleType star_type(double speed) {
    platform::ParticleType t;
    t.imagePath = {"effect_star_1.png", "effect_star_2.png"};
    t.imageWidth = t.imageHeight = 25;
    t.velocityStart = speed;
    t.velocityVariation = 25;
    t.directionVariation = 180;
    t.alphaStart = 1;
    t.fadeInSpeed = 1;
    t.fadeOutSpeed = -1;
    t.fadeOutDelay = 1000;
    t.scaleStart = 0.5;
    t.scaleVariation = 0.25;
    t.scaleInSpeed = 0.25;
    t.weight = 0.5;
    t.rotationVariation = 360;
    t.rotationChange = 360;
    t.useEmitterRotation = true;
    return t;
}

}  // namespace

void init(InitOptions options) {
    load_coins();
    run_state().flying = false;
    if (!options.no_particles) create_particles();
}

std::string file_name() {
    return settings::text("credits_data_file", "credits.dat");
}

int balance_of(const platform::Json& table) {
    if (!table.is_object()) return 0;
    const auto it = table.find(kFieldName);
    if (it == table.end() || !it->is_number()) return 0;
    const double whole = std::trunc(it->get<double>());
    return whole >= kMaxCoins ? kMaxCoins : within_bounds(static_cast<int64_t>(std::max(whole, 0.0)));
}

int load_coins() {
    Run& run = run_state();
    if (!utils::fileExists(file_name())) {
        run.coins = kStartingCoins;
        save_coins();
        return run.coins;
    }
    const auto table = utils::loadTable(file_name());
    run.coins = table ? balance_of(*table) : 0;
    return run.coins;
}

void save_coins() {
    utils::saveTable(platform::Json{{kFieldName, run_state().coins}}, file_name());
}

int get_coins() {
    return run_state().coins;
}

int set_coins(int n) {
    run_state().coins = n;
    save_coins();
    return n;
}

int give_coins(int n) {
    run_state().coins = std::min<int64_t>(int64_t{run_state().coins} + n, kMaxCoins);
    save_coins();
    return run_state().coins;
}

int take_coins(int n) {
    run_state().coins = std::max<int64_t>(int64_t{run_state().coins} - n, 0);
    save_coins();
    return run_state().coins;
}

bool coin_flying() {
    return run_state().flying;
}

void set_coin_flying(bool flying) {
    run_state().flying = flying;
}

void create_particles() {
    auto* particles = startup::Particles();
    if (!particles) return;
    platform::ParticleType star = star_type(100);
    star.emissionShape = 0;
    star.killOutsideScreen = true;
    star.lifeTime = 1000;
    particles->CreateParticleType("LC_P_Star", star);
    platform::ParticleType take = star_type(200);
    take.emissionShape = 2;
    take.emissionRadius = 30;
    take.killOutsideScreen = false;
    take.lifeTime = 1500;
    particles->CreateParticleType("LC_P_Star_take", take);
    particles->CreateEmitter("LC_E_Stars", 0, 0, 0, false, true);
    particles->AttachParticleType("LC_E_Stars", "LC_P_Star", 50, 1000, 0);
    particles->CreateEmitter("LC_E_Stars_take", 0, 0, 90, false, false);
    particles->AttachParticleType("LC_E_Stars_take", "LC_P_Star_take", 50, 400, 0);
}

void delete_particles() {
    auto* particles = startup::Particles();
    if (!particles) return;
    for (const char* name : {"LC_E_Stars", "LC_E_Stars_take"})
        if (auto emitter = particles->GetEmitter(name)) {
            emitter->clear();
            particles->DeleteEmitter(name);
        }
    particles->DeleteParticleType("LC_P_Star");
    particles->DeleteParticleType("LC_P_Star_take");
}

void reset() {
    run_state() = Run{};
}

}  // namespace lib_coins
