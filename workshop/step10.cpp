/*
 * Runs the eating step: entering it prepares the eating module and end buttons, sets up the
 * crumbs, makes the toys respond and starts the module's opening, after which the end buttons
 * appear. Touches then arrive at eat_touch, which bites and throws crumbs at the finger. The
 * functions fetch the current game::workshop() when they run, and entering does nothing when there
 * is none.
 */
#include "workshop/step10.hpp"

#include "app/sound_bank.hpp"
#include "app/startup.hpp"
#include "platform/composer.hpp"
#include "workshop/eat_module.hpp"
#include "workshop/end_buttons.hpp"
#include "workshop/game.hpp"
#include "workshop/toys.hpp"

namespace step10 {

namespace {

// The eating module's groups, the end buttons and the crumbs, once per visit of the workshop.
void prepare(game::Workshop& w) {
    // The flag lives in the workshop's state, so a second entry in the same visit skips the
    // set-up, while a new workshop starts with it false.
    if (w.step10.prepared) return;
    w.step10.prepared = true;
    auto scene = platform::composer::getScene("game");
    eat_module::Config c;
    c.front_eat_group = w.layers.cookie_group;
    c.insert_snapshot_to_group = scene ? scene->view : nullptr;
    c.insert_snapshot_to_pos = 3;
    c.interfaceGroup = w.layers.interface_group;
    c.eat_listener = eat_touch;
    eat_module::init(c);
    end_buttons::create();
}

void enter() {
    auto w = game::workshop();
    if (!w) return;
    prepare(*w);
    create_eat_particles();
    toys::add_event_listener_to_toys();
    end_buttons::show_end_buttons(true);
    // Hidden until the opening is over; its picture and tap hints stay visible.
    end_buttons::show_end_buttons(false);
    eat_module::load([] { end_buttons::show_end_buttons(true); });
}

void exit() {
    toys::stop_all();
    end_buttons::show_end_buttons(false);
    eat_module::bites_toBack();
}

}  // namespace

bool eat_touch(const platform::TouchEvent& ev) {
    // One touch gives one bite: later phases are consumed without effect.
    if (ev.phase != "began") return true;
    playSound("eat");
    eat_module::bite(ev.x, ev.y);
    auto w = game::workshop();
    auto* particles = startup::Particles();
    auto emitter = particles ? particles->GetEmitter("EatEmmiter") : nullptr;
    // The crumbs are optional: sound and bite have already happened when the particle system, the
    // emitter or the workshop is missing.
    if (!emitter || !w) return true;
    emitter->x = ev.x;
    emitter->y = ev.y;
    emitter->start();
    emitter->insertInto(w->layers.particles_group);
    return true;
}

void create_eat_particles() {
    auto w = game::workshop();
    auto* particles = startup::Particles();
    if (!particles || !w) return;
    platform::ParticleType eat;
    eat.imagePath = {"colored_dot_1.png", "colored_dot_2.png", "colored_dot_1.png"};
    eat.imageWidth = eat.imageHeight = 10;
    eat.velocityStart = 45;
    eat.velocityVariation = 10;
    eat.directionVariation = 360;
    eat.alphaStart = 1;
    eat.alphaVariation = 0;
    eat.fadeInSpeed = 0;
    eat.fadeOutSpeed = -0.2;
    eat.fadeOutDelay = 150;
    eat.scaleStart = 0.3;
    eat.scaleVariation = 0.3;
    eat.scaleInSpeed = 0.1;
    eat.weight = 0;
    eat.rotationVariation = 360;
    eat.rotationChange = 45;
    eat.emissionShape = 0;
    eat.killOutsideScreen = true;
    eat.lifeTime = 250;
    eat.useEmitterRotation = true;
    particles->CreateParticleType("Eat", eat);
    auto emitter = particles->CreateEmitter("EatEmmiter", 0, 0, 0, false, false);
    emitter->insertInto(w->layers.particles_group);
    // Type and emitter are linked by name, so both must have been created first.
    particles->AttachParticleType("EatEmmiter", "Eat", 20, 200, 0);
}

void install() {
    game::on_step_enter("step10", enter);
    game::on_step_exit("step10", exit);
}

}  // namespace step10
