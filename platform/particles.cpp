/*
 * Emits image particles from named emitters and moves them until they die. A particle type is
 * registered, attached to an emitter by name, and emission begins with start(). Once automatic
 * updates are on, frame() measures the elapsed time and passes it through Update() to each
 * emitter, which first ages its live particles and then adds those now due. Positions are kept in
 * the coordinates of the emitter's own display group, so moving the group carries particles and
 * marker along. Types are shared and immutable: a live particle holds its own reference, while
 * attachments look theirs up by name at each update.
 */
#include "platform/particles.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace platform {

namespace {

// A uniform value over [value - variation/2, value + variation/2].
double vary(double value, double variation) {
    // Without a variation no random number is drawn, so the shared generator's sequence stays as
    // it was. Otherwise vary(100, 40) with a draw of 0.25 gives 100 - 0.25 * 40 = 90.
    if (variation == 0) return value;
    return value + (random().unit() - 0.5) * variation;
}

constexpr double kDegrees = M_PI / 180.0;
constexpr double kMarkerRadius = 4;

}  // namespace

// ---- emitters
// ----------------------------------------------------------------------------------------------

Emitter::Emitter(std::string name_, double x_, double y_, double rotation_, bool visible, bool loop_)
    : name(std::move(name_)), x(x_), y(y_), rotation(rotation_), loop(loop_) {
    // The group must exist before setVisible(), which creates the marker inside it.
    ensure_group();
    setVisible(visible);
}

Emitter::~Emitter() {
    if (group_) group_->removeSelf();
}

void Emitter::ensure_group() {
    if (group_ && !group_->removed()) return;
    // The old group went with a removed parent, and its particles with it.
    particles_.clear();
    // Dropping the old marker makes place_marker() build a new one in the new group instead of
    // moving a removed circle.
    marker_.reset();
    group_ = display::newGroup();
    group_->name = "emitter " + name;
    if (visible_) place_marker();
}

void Emitter::place_marker() {
    if (!marker_) {
        marker_ = display::newCircle(group_, x, y, kMarkerRadius);
        marker_->setFillColor(1, 0, 0, 0.8);
    }
    marker_->x = x;
    marker_->y = y;
}

void Emitter::setVisible(bool visible) {
    visible_ = visible;
    if (visible_) {
        place_marker();
    } else if (marker_) {
        marker_->removeSelf();
        marker_.reset();
    }
}

void Emitter::follow(const ObjectPtr& target) {
    target_ = target;
}

void Emitter::start() {
    // A caller may still hold a deleted emitter; without this check ensure_group() could give it a
    // new group.
    if (deleted_) return;
    ensure_group();
    running_ = true;
    elapsed_ = 0;
    // The counts restart together with elapsed_, since emission compares the two. Live particles
    // are left alone.
    for (auto& a : attachments_) a.emitted = 0;
}

void Emitter::stop() {
    running_ = false;
}

void Emitter::insertInto(const GroupPtr& parent) {
    if (deleted_) return;
    ensure_group();
    if (parent) parent->insert(group_);
}

void Emitter::toFront() {
    if (group_) group_->toFront();
}

void Emitter::clear() {
    for (auto& p : particles_) p.image->removeSelf();
    particles_.clear();
}

// Gives the length of one emission cycle: the latest delay + duration, or infinity as soon as one
// attachment has no end, so that the cycle never completes. It is 0 without attachments.
double Emitter::cycle_ms() const {
    double longest = 0;
    for (auto& a : attachments_) {
        if (a.duration <= 0) return std::numeric_limits<double>::infinity();
        longest = std::max(longest, a.delay + a.duration);
    }
    return longest;
}

void Emitter::emit(const std::shared_ptr<const ParticleType>& type) {
    const ParticleType& t = *type;
    Particle p;
    p.type = type;
    const std::string& file = t.imagePath.empty()
                                  ? std::string()
                                  : t.imagePath[random().range(0, static_cast<int>(t.imagePath.size()) - 1)];
    p.image = display::newImageRect(group_, file, t.imageDir, t.imageWidth, t.imageHeight);
    double base = t.useEmitterRotation ? rotation : 0;
    double direction = vary(base, t.directionVariation) * kDegrees;
    double speed = vary(t.velocityStart, t.velocityVariation);
    // Direction 0 gives (0, -speed), which is up because y grows downwards; 90 degrees gives
    // (speed, 0), to the right.
    p.vx = std::sin(direction) * speed;
    p.vy = -std::cos(direction) * speed;
    p.x = x;
    p.y = y;
    if (t.emissionShape == 2 && t.emissionRadius > 0) {
        // Uniform over the disc: the square root keeps the centre from crowding.
        double angle = random().unit() * 2 * M_PI, distance = std::sqrt(random().unit()) * t.emissionRadius;
        p.x += std::cos(angle) * distance;
        p.y += std::sin(angle) * distance;
    }
    p.alpha = std::clamp(vary(t.alphaStart, t.alphaVariation), 0.0, 1.0);
    p.scale = std::max(0.0, vary(t.scaleStart, t.scaleVariation));
    p.rotation = vary(base, t.rotationVariation);
    p.image->x = p.x;
    p.image->y = p.y;
    p.image->alpha = p.alpha;
    p.image->xScale = p.image->yScale = p.scale;
    p.image->rotation = p.rotation;
    particles_.push_back(std::move(p));
}

// Advances one particle and returns false when it has died. The image is written only for
// survivors; update() removes the others.
bool Emitter::step(Particle& p, double dt_ms) const {
    const ParticleType& t = *p.type;
    double dt = dt_ms / 1000.0;
    p.age += dt_ms;
    if (t.lifeTime > 0 && p.age >= t.lifeTime) return false;
    // Velocity changes before position, so the result depends slightly on the step length: from
    // rest, weight 1 over 100 ms gives vy = 30 and moves y by 3.
    p.vy += t.weight * kGravity * dt;
    p.x += p.vx * dt;
    p.y += p.vy * dt;
    p.rotation += t.rotationChange * dt;
    p.scale = std::max(0.0, p.scale + t.scaleInSpeed * dt);
    // Only this branch can kill by alpha, so a particle starting at 0 can fade in. With a
    // fadeOutSpeed of 0 the fade-in goes on past fadeOutDelay.
    if (p.age >= t.fadeOutDelay && t.fadeOutSpeed != 0) {
        p.alpha = std::min(1.0, p.alpha + t.fadeOutSpeed * dt);
        if (p.alpha <= 0) return false;
    } else if (p.alpha < 1) {
        p.alpha = std::min(1.0, p.alpha + t.fadeInSpeed * dt);
    }
    if (t.killOutsideScreen) {
        const auto& m = display::metrics();
        double cx = 0, cy = 0;
        group_->localToContent(p.x, p.y, cx, cy);
        // Half the longer side at the current scale: a 32 x 16 image at scale 2 may have its
        // centre up to 32 units outside the visible area.
        double margin = std::max(t.imageWidth, t.imageHeight) * p.scale / 2;
        if (cx < m.realOriginX - margin || cx > m.realOriginX + m.viewableContentWidth + margin ||
            cy < m.realOriginY - margin || cy > m.realOriginY + m.viewableContentHeight + margin)
            return false;
    }
    p.image->x = p.x;
    p.image->y = p.y;
    p.image->rotation = p.rotation;
    p.image->xScale = p.image->yScale = p.scale;
    p.image->alpha = std::max(0.0, p.alpha);
    return true;
}

void Emitter::update(double dt_ms, const std::map<std::string, std::shared_ptr<const ParticleType>>& types) {
    if (group_->removed()) {
        particles_.clear();  // the images went with the group
        running_ = false;
        return;
    }
    // The target is held weakly, so following does not keep it alive. Its origin goes through
    // content coordinates because it may sit in another group than the emitter.
    if (auto target = target_.lock(); target && !target->removed()) {
        double cx = 0, cy = 0;
        target->localToContent(0, 0, cx, cy);
        group_->contentToLocal(cx, cy, x, y);
    } else {
        target_.reset();
    }
    if (marker_) place_marker();

    // Existing particles move before new ones are emitted, so a new particle is first aged in the
    // next update.
    std::erase_if(particles_, [&](Particle& p) {
        if (step(p, dt_ms)) return false;
        p.image->removeSelf();
        return true;
    });

    if (!running_) return;
    elapsed_ += dt_ms;
    double cycle = cycle_ms();
    // Each pass settles one cycle, so a long step that spans several cycles still emits what each
    // of them owes.
    for (;;) {
        // Each attachment owes floor(rate x time emitting) particles by now in this cycle.
        for (auto& a : attachments_) {
            auto type = types.find(a.type);
            if (type == types.end()) continue;
            double emitting = std::clamp(elapsed_ - a.delay, 0.0, a.duration > 0 ? a.duration : elapsed_);
            // At rate 20 and delay 100, 350 ms into the cycle means 250 ms of emitting, so 5 are
            // due. The small addend keeps a product rounded just below a whole number from losing
            // a particle.
            int due = static_cast<int>(std::floor(a.rate * emitting / 1000.0 + 1e-9));
            for (; a.emitted < due; ++a.emitted) emit(type->second);
        }
        if (elapsed_ < cycle) break;
        // A looping emitter with a cycle of 0 must stop too, as subtracting 0 would never end this
        // loop.
        if (!loop || cycle <= 0) {
            running_ = false;
            break;
        }
        // The remainder carries over: 620 ms in a 600 ms cycle leaves 20 ms for the next one.
        elapsed_ -= cycle;
        for (auto& a : attachments_) a.emitted = 0;
    }
}

// ---- the library
// --------------------------------------------------------------------------------------------

void ParticleLibrary::CreateParticleType(const std::string& name, const ParticleType& type) {
    if (type.emissionShape != 0 && type.emissionShape != 2)
        log("particle type \"" + name + "\": emission shape " + std::to_string(type.emissionShape) +
            " is not known, particles start from the emitter's point");
    // Redefining swaps in a new object instead of changing the old one, which live particles still
    // use; later emissions find the new one.
    types_[name] = std::make_shared<const ParticleType>(type);
}

void ParticleLibrary::DeleteParticleType(const std::string& name) {
    types_.erase(name);
    for (auto& [key, e] : emitters_)
        std::erase_if(e->attachments_, [&](const Emitter::Attachment& a) { return a.type == name; });
}

EmitterPtr ParticleLibrary::CreateEmitter(const std::string& name, double x, double y, double rotation,
                                          bool visible, bool loop) {
    DeleteEmitter(name);
    auto e = std::make_shared<Emitter>(name, x, y, rotation, visible, loop);
    emitters_[name] = e;
    return e;
}

void ParticleLibrary::AttachParticleType(const std::string& emitter, const std::string& type,
                                         double emissionRate, double duration, double delay) {
    auto e = GetEmitter(emitter);
    if (!e || !ParticleTypeExists(type)) {
        log("cannot attach the particle type \"" + type + "\" to the emitter \"" + emitter +
            "\": " + (e ? "no such type" : "no such emitter"));
        return;
    }
    // A duration of 0 or less is kept and means endless. The count starts at 0 even on a running
    // emitter, so rate 10 with no delay, attached endlessly at 800 ms, owes 8 particles at the
    // next update.
    e->attachments_.push_back({type, std::max(0.0, emissionRate), duration, std::max(0.0, delay), 0});
}

EmitterPtr ParticleLibrary::GetEmitter(const std::string& name) const {
    auto it = emitters_.find(name);
    return it == emitters_.end() ? nullptr : it->second;
}

void ParticleLibrary::StartEmitter(const std::string& name) {
    if (auto e = GetEmitter(name)) e->start();
}

void ParticleLibrary::StopEmitter(const std::string& name) {
    if (auto e = GetEmitter(name)) e->stop();
}

void ParticleLibrary::ClearParticles(const std::string& name) {
    if (auto e = GetEmitter(name)) e->clear();
}

void ParticleLibrary::DeleteEmitter(const std::string& name) {
    auto it = emitters_.find(name);
    if (it == emitters_.end()) return;
    EmitterPtr e = it->second;
    // CleanUp() passes the map's own key as `name`, so `name` must not be read after this erase.
    // The local pointer keeps the emitter alive for the remaining steps.
    emitters_.erase(it);
    e->deleted_ = true;
    e->running_ = false;
    e->clear();
    e->group_->removeSelf();
}

void ParticleLibrary::StartAutoUpdate() {
    // The clock is read only when switching on: time spent switched off is not caught up, and a
    // repeated call does not drop time already due.
    if (!auto_update_) last_update_ms_ = runtime().now_ms();
    auto_update_ = true;
}

void ParticleLibrary::StopAutoUpdate() {
    auto_update_ = false;
}

void ParticleLibrary::frame() {
    if (!auto_update_) return;
    double now = runtime().now_ms();
    double dt = now - last_update_ms_;
    last_update_ms_ = now;
    if (dt > 0) Update(dt);
}

void ParticleLibrary::Update(double dt_ms) {
    // A copy: a particle image's removal may run code that deletes emitters.
    auto emitters = emitters_;
    for (auto& [name, e] : emitters) e->update(dt_ms, types_);
}

void ParticleLibrary::CleanUp() {
    while (!emitters_.empty()) DeleteEmitter(emitters_.begin()->first);
    types_.clear();
    auto_update_ = false;
}

int ParticleLibrary::CountParticles() const {
    int n = 0;
    for (auto& [name, e] : emitters_) n += e->count();
    return n;
}

ParticleLibrary& particles() {
    static ParticleLibrary library;
    return library;
}

}  // namespace platform
