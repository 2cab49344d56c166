/*
 * Keeps the coin balance in memory, mirrors each change to the wallet file and shows it in an
 * on-screen counter. Giving and taking work on the balance in memory and then overwrite the file,
 * so the balance has to be loaded before the first change. A counter either credits coins at once
 * or flies one coin to its icon and credits when it lands. A single flight flag is shared by all
 * counters, and the star emitters that trail the coin live in the app's particle library, found by
 * name.
 */
#include "minigames/lib_coins.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "app/settings.hpp"
#include "app/startup.hpp"
#include "app/utils.hpp"
#include "platform/transition.hpp"
#include "toolkit/ui_effects.hpp"

namespace lib_coins {

namespace {

// What the wallet keeps for a run.
struct Run {
    // Holds 0 until load_coins runs, whatever the file says.
    int coins = 0;
    bool flying = false;
};

Run& run_state() {
    static Run run;
    return run;
}

// Takes 64 bits so that an oversized number can be clamped before it is narrowed to int.
int within_bounds(int64_t n) {
    return static_cast<int>(std::clamp<int64_t>(n, 0, kMaxCoins));
}

// The look shared by both star types, which differ only in speed here; the caller still sets
// emission shape, lifetime and whether stars die off screen.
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
    // The upper limit is tested while the number is still a double, because casting a huge value
    // such as 1e30 to int64_t is undefined. So 1e30 gives 999999, 12.9 gives 12 and -3 gives 0.
    return whole >= kMaxCoins ? kMaxCoins : within_bounds(static_cast<int64_t>(std::max(whole, 0.0)));
}

int load_coins() {
    Run& run = run_state();
    if (!utils::fileExists(file_name())) {
        run.coins = kStartingCoins;
        save_coins();
        return run.coins;
    }
    // A file that exists but does not load sets only the balance in memory to 0; no save follows,
    // unlike the missing-file branch above.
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
    // The sum is made in 64 bits, so a large n cannot overflow before the cap: 999995 + 10 is
    // stored as 999999. Only the upper limit is applied.
    run_state().coins = std::min<int64_t>(int64_t{run_state().coins} + n, kMaxCoins);
    save_coins();
    return run_state().coins;
}

int take_coins(int n) {
    // Stops at 0 without reporting a shortfall: taking 5 from 3 leaves and returns 0, so a caller
    // that must know whether the price was covered has to compare with get_coins first.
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
    // The library may be absent; each use of the particles checks for that, and coins then fly
    // without stars.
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
    // An emitter that is not there is skipped, so one already deleted does no harm.
    for (const char* name : {"LC_E_Stars", "LC_E_Stars_take"})
        if (auto emitter = particles->GetEmitter(name)) {
            emitter->clear();
            particles->DeleteEmitter(name);
        }
    particles->DeleteParticleType("LC_P_Star");
    particles->DeleteParticleType("LC_P_Star_take");
}

void Counter::update(std::optional<bool> effect) {
    // The display object can be destroyed while someone still holds the Counter; its items are
    // then not touched.
    if (object->destroyed()) return;
    auto icon = object->items["coin_icon"];
    auto text = std::static_pointer_cast<platform::Text>(object->items["coin_ammount"]);
    text->setText(std::to_string(get_coins()));
    icon->x = 13;
    icon->y = 21;
    text->anchorX = 0;
    // The 26-wide icon is centred at 13 and so ends at 26; 10 more is the gap.
    text->x = 26 + 10;
    text->y = 21;
    object->x = start_x;
    // Taken after the icon and the object have been placed, since it turns the icon's centre into
    // content coordinates, which the flying coin uses as its target.
    icon->localToContent(0, 0, collect_x, collect_y);
    if (effect.value_or(true)) update_effect();
}

void Counter::update_effect() {
    ui_effects::Params p;
    p.name = "transition";
    // Only the width wobbles; both axes end at 1, so the counter is left at its normal size.
    p.scales_x = {1.2, 0.9, 1.1, 0.95, 1};
    p.scales_y = {1, 1, 1, 1, 1};
    p.times = {100, 50, 50, 50, 50};
    ui_effects::bounce(object, p);
}

double Counter::add_coins(int n, const AddOptions& options) {
    // While one coin is in the air, a further call takes this branch: its coins are credited at
    // once and before those of the flying coin.
    if (!options.animation || coin_flying()) {
        give_coins(n);
        update(params.update_effect);
        return 0;
    }
    set_coin_flying(true);
    object->destroy_item("star");
    const auto& m = platform::display::metrics();
    platform::GroupPtr group = options.group ? options.group : platform::display::stage();
    auto coin = platform::display::newImageRect(group, "dovanel_coin_1.png", 26, 26);
    coin->x = options.x.value_or(m.contentCenterX);
    coin->y = options.y.value_or(m.contentCenterY);
    // Starts almost invisible and pops up to twice its size, 52 units; the flight then shrinks it
    // to 0.5, 13 units.
    coin->xScale = coin->yScale = 0.01;
    object->items["star"] = coin;
    const double collect_time = options.collect_time;
    // The callbacks hold the counter and the coin weakly, so a running animation keeps neither
    // alive; if either is gone by then, the step does nothing.
    std::weak_ptr<Counter> self = weak_from_this();
    std::weak_ptr<platform::DisplayObject> weak_coin = coin;
    ui_effects::Params p;
    p.name = "transition";
    p.scales = {2.2, 1.9, 2.1, 1.95, 2};
    p.times = {100, 50, 50, 50, 50};
    p.callback = [self, weak_coin, group, collect_time, n] {
        auto counter = self.lock();
        auto coin = weak_coin.lock();
        if (!counter || !coin || coin->removed()) return;
        platform::transition::Params fly;
        fly.to = {{"x", counter->collect_x},
                  {"y", counter->collect_y},
                  {"xScale", 0.5},
                  {"yScale", 0.5},
                  {"rotation", coin->rotation + 720}};
        fly.time = collect_time;
        fly.onComplete = [self, n](const platform::ObjectPtr& landed) {
            auto counter = self.lock();
            if (!counter) return;
            counter->object->destroy_item("star");
            (void)landed;
            // The balance changes only here, at landing, so the number on screen grows as the coin
            // arrives and not when add_coins is called.
            give_coins(n);
            counter->update(counter->params.update_effect);
            if (auto* particles = startup::Particles())
                if (auto stars = particles->GetEmitter("LC_E_Stars")) stars->stop();
            set_coin_flying(false);
        };
        lib_object::set_transition(*coin, platform::transition::to(coin, fly));
        if (auto* particles = startup::Particles())
            if (auto stars = particles->GetEmitter("LC_E_Stars")) {
                stars->x = coin->x;
                stars->y = coin->y;
                stars->follow(coin);
                stars->insertInto(group);
                stars->start();
            }
    };
    ui_effects::bounce(coin, p);
    return collect_time + 800;
}

void Counter::show(bool flag) {
    object->cancel_transition();
    if (flag == !is_hidden) return;
    // Set as the slide starts, not when it ends, so an opposite call halfway is accepted and turns
    // the counter round.
    is_hidden = !flag;
    platform::transition::Params p;
    // Hiding moves the counter left by its own width: from x = 10 with a width of 60 it goes to
    // -50. Showing goes back to start_x.
    p.to = {{"x", flag ? start_x : object->x - object->width()}};
    p.time = 500;
    lib_object::set_transition(*object, platform::transition::to(object, p));
}

CounterPtr new_coins_display(const CounterParams& params, const platform::GroupPtr& parent) {
    auto counter = std::make_shared<Counter>();
    counter->params = params;
    counter->object = lib_object::new_object({}, parent);
    // Weak, because the counter already holds the object; a strong pointer back would keep both
    // alive for good.
    counter->object->data = std::weak_ptr<Counter>(counter);
    // The particles are shared by all counters, so the first one destroyed deletes them, and later
    // flights have no stars until create_particles runs again.
    counter->object->on_destroy = [](lib_object::Object&) {
        if (auto* particles = startup::Particles(); particles && particles->EmitterExists("LC_E_Stars"))
            delete_particles();
    };
    auto back = counter->object->add_layer("back");
    auto frame = platform::display::newImageRect(back, "cookiecrush_coin_bar.png", 177, 42);
    frame->isVisible = false;
    counter->object->items["frame"] = frame;
    auto text = platform::display::newBitmapText(back, "0", "fredoka", 24);
    counter->object->items["coin_ammount"] = text;
    auto icon = platform::display::newImageRect(back, "dovanel_coin_1.png", 26, 26);
    icon->alpha = 0.3;
    counter->object->items["coin_icon"] = icon;
    counter->start_x = counter->object->x = params.x;
    counter->start_y = counter->object->y = params.y;
    // Has to come last: update looks up both items by name and puts the object at start_x.
    counter->update(params.update_effect_on_create);
    return counter;
}

void reset() {
    // Clears memory only, not the file. Call load_coins before the next give or take, or the
    // change starts from 0 and overwrites the saved balance.
    run_state() = Run{};
}

}  // namespace lib_coins
