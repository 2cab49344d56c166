// Scenes: named scenes with life-cycle events, going to a scene with an effect, modal overlays.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/display.hpp"

namespace platform::composer {

class Scene;

struct SceneEvent {
    std::string name;   // "create", "show", "hide", "destroy", "overlayBegan", "overlayEnded"
    std::string phase;  // "will" or "did" for show and hide
    Json params;
    std::string sceneName;    // the overlay's name for the overlay events
    Scene* parent = nullptr;  // the scene under an overlay
};

class Scene {
  public:
    virtual ~Scene() = default;
    std::string name;
    GroupPtr view;
    virtual void create(const SceneEvent&) {}
    virtual void show(const SceneEvent&) {}
    virtual void hide(const SceneEvent&) {}
    virtual void destroy(const SceneEvent&) {}
    virtual void overlayBegan(const SceneEvent&) {}
    virtual void overlayEnded(const SceneEvent&) {}
    // The scene's back handler, when it has one.
    std::function<void()> onBackButtonPressed;

    // Other modules may hear this scene begin to hide ("will" of hide) or finish leaving.
    ListenerId on_hide(std::function<void(const SceneEvent&)> fn);
    void remove_hide_listener(ListenerId id);
    void emit(const SceneEvent& ev);  // runs the handler and the listeners, guarded

  private:
    std::vector<std::pair<ListenerId, std::function<void(const SceneEvent&)>>> hide_listeners_;
};
using ScenePtr = std::shared_ptr<Scene>;
using SceneFactory = std::function<ScenePtr()>;

// Scenes are made by name from their factory when first visited.
void register_scene(const std::string& name, SceneFactory factory);

struct Options {
    std::string effect;  // "", "fade", "crossFade", "slideLeft/Right/Up/Down", "fromLeft/Right/Top/Bottom"
    double time = 500;
    Json params;
    bool isModal = false;
};

// The root group of every scene, made on the stage before anything else that should lie above scenes.
GroupPtr root();
// Without an effect the change happens within the calling event.
void gotoScene(const std::string& name, const Options& options = {});
void showOverlay(const std::string& name, const Options& options = {});
void hideOverlay(const std::string& effect = "", double time = 500);  // harmless while hiding
void removeScene(const std::string& name);
void removeHidden();

ScenePtr getScene(const std::string& name);  // null when absent
ScenePtr current();
std::string getSceneName(const std::string& which = "current");  // "current", "previous", "overlay"
bool transitioning();

void reset();

}  // namespace platform::composer
