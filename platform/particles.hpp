// The particle library: named particle types, named emitters that emit them, and a per-frame update.
// Every particle is an image (display::newImageRect) inside its emitter's group.
//
// Units and conventions:
//   times (lifeTime, fadeOutDelay, an attachment's duration and delay)   milliseconds
//   speeds (velocityStart, velocityVariation)                          content units per second
//   directions and rotations                   degrees, clockwise; direction 0 points up (towards -y)
//   rotationChange                                                        degrees per second
//   alpha                                                                 0..1
//   fadeInSpeed, fadeOutSpeed                                             alpha per second
//   scaleStart (a factor on the image size), scaleInSpeed                 scale per second
//   weight           gravity: a downward acceleration of weight x kGravity content units per second squared
//   emissionRate                                                          particles per second
// A variation v spreads a value uniformly over [value - v/2, value + v/2]: a direction variation of 360 sends
// particles all around, 180 over a half circle centred on the base direction.
//
// A particle moves from its start speed under its weight and spins at rotationChange. Its alpha rises at
// fadeInSpeed (up to 1) until it is fadeOutDelay old, then changes at fadeOutSpeed (negative to fade out);
// it dies when it fades to 0, when it is lifeTime old (0: no limit), or, with killOutsideScreen, when it has
// left the visible area. Random values come from the shared generator (platform::random()).
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/display.hpp"

namespace platform {

inline constexpr double kGravity = 300;  // content units per second squared for a weight of 1

struct ParticleType {
    std::vector<std::string> imagePath;  // one is chosen at random per particle
    Dir imageDir = Dir::Resource;
    double imageWidth = 16, imageHeight = 16;
    double velocityStart = 100, velocityVariation = 0;
    double directionVariation = 0;
    double alphaStart = 1, alphaVariation = 0;
    double fadeInSpeed = 0;
    double fadeOutSpeed = 0;
    double fadeOutDelay = 0;
    double scaleStart = 1, scaleVariation = 0;
    double scaleInSpeed = 0;
    double weight = 0;
    double rotationVariation = 0;
    double rotationChange = 0;
    // 0: from the emitter's point; 2: from a random point of the disc of emissionRadius around it.
    int emissionShape = 0;
    double emissionRadius = 0;
    bool killOutsideScreen = false;
    double lifeTime = 1000;
    // The emitter's rotation turns the particles' base direction and start rotation (else both start at 0).
    bool useEmitterRotation = true;
};

class ParticleLibrary;

class Emitter {
  public:
    Emitter(std::string name, double x, double y, double rotation, bool visible, bool loop);
    ~Emitter();
    const std::string name;
    // Where particles start, in the coordinates of the group the emitter is inserted into.
    double x = 0, y = 0;
    double rotation = 0;
    // When looping, the emission starts over at the end of its longest attachment until stopped.
    bool loop = false;

    // A visible emitter shows a small marker at its position (particles show either way).
    void setVisible(bool visible);
    bool isVisible() const { return visible_; }
    // Each update puts the emitter where `target` is; a removed or null target stops following.
    void follow(const ObjectPtr& target);
    // Starts the emission from the beginning (again, when running); stop ends it, live particles go on.
    // A deleted emitter does neither.
    void start();
    void stop();
    bool running() const { return running_; }
    // Moves the emitter's group (with its particles) into `parent`, on top.
    void insertInto(const GroupPtr& parent);
    void toFront();
    // Removes every live particle.
    void clear();
    int count() const { return static_cast<int>(particles_.size()); }
    const GroupPtr& group() const { return group_; }

  private:
    friend class ParticleLibrary;
    struct Attachment {
        std::string type;
        double rate = 0, duration = 0, delay = 0;
        int emitted = 0;  // in the current cycle
    };
    struct Particle {
        std::shared_ptr<const ParticleType> type;
        ImagePtr image;
        double x = 0, y = 0, vx = 0, vy = 0;
        double age = 0, alpha = 1, scale = 1, rotation = 0;
    };

    void update(double dt_ms, const std::map<std::string, std::shared_ptr<const ParticleType>>& types);
    void emit(const std::shared_ptr<const ParticleType>& type);
    bool step(Particle& p, double dt_ms) const;  // false when the particle dies
    double cycle_ms() const;                     // the longest attachment; 0 when one emits without end
    void ensure_group();
    void place_marker();

    bool visible_ = false;
    bool running_ = false;
    bool deleted_ = false;
    double elapsed_ = 0;  // ms into the current cycle
    GroupPtr group_;
    CirclePtr marker_;
    std::weak_ptr<DisplayObject> target_;
    std::vector<Attachment> attachments_;
    std::vector<Particle> particles_;
};
using EmitterPtr = std::shared_ptr<Emitter>;

class ParticleLibrary {
  public:
    // Defines (or redefines) a type; particles already alive keep the settings they were made with.
    void CreateParticleType(const std::string& name, const ParticleType& type);
    void DeleteParticleType(const std::string& name);  // and its attachments
    bool ParticleTypeExists(const std::string& name) const { return types_.count(name) > 0; }

    // A new emitter in a group of its own on the stage; an emitter of the same name is deleted first.
    EmitterPtr CreateEmitter(const std::string& name, double x, double y, double rotation, bool visible,
                             bool loop);
    // Emits `emissionRate` particles per second of `type` for `duration` ms (0: until stopped) starting
    // `delay` ms after each start. Logs and does nothing when the emitter or the type is unknown.
    void AttachParticleType(const std::string& emitter, const std::string& type, double emissionRate,
                            double duration, double delay);
    EmitterPtr GetEmitter(const std::string& name) const;  // null when none
    bool EmitterExists(const std::string& name) const { return emitters_.count(name) > 0; }
    void StartEmitter(const std::string& name);
    void StopEmitter(const std::string& name);
    void ClearParticles(const std::string& name);
    // Removes the emitter with its group and particles.
    void DeleteEmitter(const std::string& name);

    // Updates every emitter once a frame (in the tween phase) from now on.
    void StartAutoUpdate();
    void StopAutoUpdate();
    // Moves every emitter and particle on by `dt_ms`.
    void Update(double dt_ms);
    // Deletes every emitter and type and stops the automatic updates.
    void CleanUp();
    int CountParticles() const;
    // The loop's pump: moves everything on by the time since the last frame while auto-updating.
    void frame();

  private:
    std::map<std::string, std::shared_ptr<const ParticleType>> types_;
    std::map<std::string, EmitterPtr> emitters_;
    bool auto_update_ = false;
    double last_update_ms_ = 0;
};

// The app's one particle library.
ParticleLibrary& particles();

}  // namespace platform
