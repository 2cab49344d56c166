/*
 * Builds the title screen as a composer scene: create makes the pictures, controls and promotion,
 * and hide destroys the promotion and removes the scene. Taps on the play button and the music
 * switch first run a press bounce, whose callback then does the real work: changing scene, or
 * pausing or resuming the music and saving the choice. The links out, to the privacy page and to
 * promoted games, pass through the parental gate instead. Callbacks that need the scene hold it
 * weakly, so one that fires after the scene has gone does nothing.
 */
#include "workshop/menu.hpp"

#include <memory>

#include "app/settings.hpp"
#include "app/sound_bank.hpp"
#include "app/utils.hpp"
#include "lib_ads/lib_ads.hpp"
#include "platform/composer.hpp"
#include "platform/native_alerts.hpp"
#include "publisher/crosspromo.hpp"
#include "publisher/lib_crosspromo_v2.hpp"
#include "publisher/lib_gdpr_notice.hpp"
#include "toolkit/parental_gate.hpp"
#include "toolkit/toggle.hpp"
#include "toolkit/ui.hpp"
#include "toolkit/ui_effects.hpp"

namespace menu {

namespace {

using platform::GroupPtr;
using platform::Json;
namespace display = platform::display;

// The two promotion components share one interface; the scene picks one per visit.
struct Promotion {
    // A reference, so filling the constants below does not read a string that another source file
    // may not have constructed yet; it is read only in set_up_promotion.
    const std::string& lib_version;
    void (*init)(const GroupPtr& group, std::function<void(const Json&)> item_callback);
    void (*openDownloadURL)(const Json&);
    void (*destroy)();
};

const Promotion kFirstVersion{crosspromo::lib_version,
                              [](const GroupPtr& g, std::function<void(const Json&)> cb) {
                                  crosspromo::InitParams p;
                                  p.size_x = 58.5;
                                  p.size_y = 81;
                                  p.parent_group = g;
                                  p.start_x = display::metrics().screenOriginX + 29;
                                  p.item_callback = std::move(cb);
                                  crosspromo::init(p);
                              },
                              crosspromo::openDownloadURL, crosspromo::destroy};

const Promotion kSecondVersion{lib_crosspromo_v2::lib_version,
                               [](const GroupPtr& g, std::function<void(const Json&)> cb) {
                                   lib_crosspromo_v2::InitParams p;
                                   p.parent_group = g;
                                   p.item_callback = std::move(cb);
                                   lib_crosspromo_v2::init(p);
                               },
                               lib_crosspromo_v2::openDownloadURL, lib_crosspromo_v2::destroy};

// Times and scales pair up by position, five of each: to 1.2 in 100, to 0.9 in the next 50, and so
// on, 300 in total. The last scale is 1, so the object ends at its normal size.
const ui_effects::Params kPressBounce = [] {
    ui_effects::Params p;
    p.times = {100, 50, 50, 50, 50};
    p.scales = {1.2, 0.9, 1.1, 0.95, 1};
    return p;
}();

// One round takes 2650, the first 2000 of it at scale 1 as a rest. After that width and height
// move against each other, 1.2 wide with 0.9 high and then the reverse, and both end at 1 so the
// loop restarts without a jump.
const ui_effects::Params kIdleBounce = [] {
    ui_effects::Params p;
    p.times = {2000, 150, 150, 125, 125, 100};
    p.scales_x = {1, 1.2, 0.9, 1.1, 0.95, 1};
    p.scales_y = {1, 0.9, 1.2, 0.95, 1.1, 1};
    p.loop = true;
    return p;
}();

double visible_left() {
    return display::metrics().screenOriginX;
}

double visible_top() {
    return display::metrics().screenOriginY;
}

// x and y place the image's anchor point, its centre until the caller changes anchorX or anchorY.
// Later images in a parent are drawn over earlier ones, so the order of the calls matters.
platform::ImagePtr menu_image(const GroupPtr& parent, const std::string& file, double w, double h, double x,
                              double y) {
    auto image = display::newImageRect(parent, "menu/" + file, w, h);
    image->x = x;
    image->y = y;
    return image;
}

class TitleScene : public platform::composer::Scene {
  public:
    TitleScene() {
        Json music = utils::session().value("music", Json());
        // Only a stored boolean false turns the music off; a missing value or one of another type
        // leaves it on.
        music_on_ = !(music.is_boolean() && !music.get<bool>());
        velmora_ = settings::text("targetPlatform") == "velmora";
        promotion_ = settings::text("crosspromo_version") == "v2" ? &kSecondVersion : &kFirstVersion;
    }

    void create(const platform::composer::SceneEvent&) override {
        build_art();
        build_controls();
        build_version_text();
        promotion_group_ = display::newGroup(view);
        if (velmora_)
            build_velmora_image();
        else
            set_up_promotion();
    }

    void show(const platform::composer::SceneEvent& ev) override {
        if (ev.phase == "will") {
            lib_gdpr_notice::load();
            return;
        }
        controls_enabled_ = true;
        start_idle_bounce();
        utils::rateDialog();
        utils::logScreen("menu");
    }

    void hide(const platform::composer::SceneEvent& ev) override {
        if (ev.phase == "will") {
            utils::set_show_rate_dialog(true);
            return;
        }
        // The promotion goes first, while the member is still there: removing the scene may drop
        // the last reference to this object, so nothing should follow that call.
        promotion_->destroy();
        platform::composer::removeScene("menu");
    }

    // Stops the endless idle bounce while an overlay is up; overlayEnded starts it again. The
    // request is a changed copy because kIdleBounce is constant.
    void overlayBegan(const platform::composer::SceneEvent&) override {
        ui_effects::Params stop = kIdleBounce;
        stop.action = "stop";
        ui_effects::bounce(play_button_, stop);
    }

    void overlayEnded(const platform::composer::SceneEvent&) override { start_idle_bounce(); }

  private:
    // Finds the scene through the composer, under its registered name. Listeners keep this weak
    // pointer because a strong one would let the scene's own view hold the scene alive.
    std::weak_ptr<TitleScene> weak_self() {
        return std::static_pointer_cast<TitleScene>(platform::composer::getScene("menu"));
    }

    void build_art() {
        const auto& m = display::metrics();
        double bottom = utils::calcYBottom(480);
        menu_image(view, "bg.png", 360, 570, m.contentCenterX, m.contentCenterY);
        auto logo = menu_image(view, "logo.png", 192, 190, visible_left(), visible_top());
        logo->anchorX = logo->anchorY = 0;
        if (!velmora_) {
            // anchorY 1 puts the bottom edge at bottom - 109, while the 118 high band below
            // reaches up to bottom - 118. They overlap by 9, and the band, added later, is drawn
            // over that strip.
            auto privacy = menu_image(view, "privacy.png", 93, 27, m.contentCenterX, bottom - 109);
            privacy->anchorY = 1;
            std::weak_ptr<TitleScene> weak = weak_self();
            privacy->addTouchListener([weak](const platform::TouchEvent& ev) {
                if (auto scene = weak.lock()) scene->privacy_touch(ev);
                return true;
            });
        }
        auto band = menu_image(view, "crosspromotion_bg.png", 360, 118, m.contentCenterX, bottom);
        band->anchorY = 1;
    }

    void build_controls() {
        std::weak_ptr<TitleScene> weak = weak_self();
        ui::ButtonParams play;
        play.defaultSrc = "menu/button_start.png";
        play.defaultX = play.defaultY = 97;
        play.x = 248;
        play.y = utils::calcYBottom(315);
        play.multiClick = true;
        play.onRelease = [weak](const platform::TouchEvent&) {
            if (auto scene = weak.lock()) scene->play_touch();
            return true;
        };
        play_button_ = ui::newButton(play, view);

        toggle::Params music;
        music.on = "menu/button_sound_11.png";
        music.off = "menu/button_sound_12.png";
        music.onWidth = music.onHeight = music.offWidth = music.offHeight = 55;
        music.state = music_on_;
        music.callback = [weak](toggle::Toggle&) {
            if (auto scene = weak.lock()) scene->toggle_music();
        };
        music_toggle_ = toggle::new_(music, view);
        music_toggle_->x = 40;
        music_toggle_->y = utils::calcYBottom(342);
    }

    void build_version_text() {
        display::TextOptions o;
        o.text = settings::text("app_version");
        o.fontSize = 8;
        auto text = display::newText(view, o);
        text->anchorX = 0;
        text->anchorY = 1;
        text->x = visible_left() + 2;
        text->y = utils::calcYBottom(480);
    }

    void build_velmora_image() {
        menu_image(promotion_group_, "crosspromotion_bg_2.png", 107, 37, display::metrics().contentCenterX,
                   utils::calcYBottom(480) - 50);
    }

    void set_up_promotion() {
        const Promotion* promotion = promotion_;
        const auto& m = display::metrics();
        // The banner, its title and arrows are centred on the group's origin, so it is placed before the
        // component draws into it.
        if (promotion->lib_version == "v2") {
            promotion_group_->x = m.contentCenterX;
            promotion_group_->y = utils::calcYBottom(480) - 47;
        }
        // The callback keeps a pointer to a constant that lives as long as the program and its own
        // copy of the game entry, so it does not depend on the scene.
        promotion->init(promotion_group_, [promotion](const Json& game) {
            parental_gate::show_dialog({[promotion, game] { promotion->openDownloadURL(game); }, {}});
        });
        if (promotion->lib_version == "v2") return;
        promotion_group_->y = utils::calcYBottom(455);
        auto title = menu_image(view, "firstscreen_download_more.png", 119, 11, m.contentCenterX,
                                utils::calcYBottom(480) - 85);
        title->anchorY = 1;
    }

    void start_idle_bounce() { ui_effects::bounce(play_button_, kIdleBounce); }

    void play_touch() {
        // The first tap clears the flag, so further taps during the bounce neither start a second
        // scene change nor repeat the sound. The privacy link obeys the same flag; the music
        // switch does not.
        if (!controls_enabled_) return;
        controls_enabled_ = false;
        playSound("button_start");
        press_bounce(play_button_, &TitleScene::leave_for_workshop);
    }

    // The press bounce, then `then` on this visit when it still exists.
    void press_bounce(const platform::ObjectPtr& object, void (TitleScene::*then)()) {
        ui_effects::Params press = kPressBounce;
        std::weak_ptr<TitleScene> weak = weak_self();
        press.callback = [weak, then] {
            if (auto scene = weak.lock()) (scene.get()->*then)();
        };
        ui_effects::bounce(object, press);
    }

    // The re-enable timer holds the visit weakly: the scene change removes the visit, and a late timer
    // must find nothing to touch.
    void leave_for_workshop() {
        // Taken before the scene change, while the name still leads to this visit.
        std::weak_ptr<TitleScene> weak = weak_self();
        if (!settings::is_true("dff_interstitials")) lib_ads::show_interstitial("play_button");
        platform::composer::gotoScene("game");
        platform::timer_after(100, [weak](const platform::TimerEvent&) {
            if (auto scene = weak.lock()) scene->controls_enabled_ = true;
        });
    }

    // The new state is read from the switch at the end of the bounce, not here, so apply_music
    // acts on whatever position the switch has by then.
    void toggle_music() { press_bounce(music_toggle_, &TitleScene::apply_music); }

    void apply_music() {
        int channel = sound_bank::soundChannels().at(1);
        music_on_ = music_toggle_->state;
        if (music_on_)
            resumeSound(channel);
        else
            pauseSound(channel);
        playSound("button");
        // The constructor of the next visit reads the same key and so restores the choice;
        // saveSession has to follow the write to include it.
        utils::set_session_value("music", music_on_);
        utils::saveSession();
    }

    void privacy_touch(const platform::TouchEvent& ev) {
        if (!controls_enabled_ || ev.phase != "began") return;
        parental_gate::show_dialog({confirm_privacy_visit, {}});
    }

    static void confirm_privacy_visit() {
        platform::native::show_alert("Confirm", "Would you like to visit our Privacy Policy webpage?",
                                     {"No", "Yes"}, [](const platform::native::AlertAnswer& answer) {
                                         // Answers count from 1, so 2 is "Yes"; reordering the two
                                         // labels would turn "No" into the answer that opens the
                                         // page.
                                         if (answer.cancelled || answer.index != 2) return;
                                         platform::native::open_url("https://" +
                                                                    settings::text("website_host") +
                                                                    "/privacy-policy.shtml");
                                     });
    }

    bool controls_enabled_ = true;
    bool music_on_ = true;
    bool velmora_ = false;
    const Promotion* promotion_ = nullptr;
    GroupPtr promotion_group_;
    ui::ButtonPtr play_button_;
    toggle::TogglePtr music_toggle_;
};

}  // namespace

void register_scene() {
    platform::composer::register_scene("menu", [] { return std::make_shared<TitleScene>(); });
}

}  // namespace menu
