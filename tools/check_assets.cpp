// Checks the generated resources against the asset list: every image exists at both scales with
// its content size, pressed buttons look pressed, sheets and masks are laid out as listed, every
// sound decodes in both forms, the fonts and their mapping are in place, and the default game
// lists are readable and name pictures that exist.
#include <cairo.h>
#include <gtest/gtest.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "tools/asset_list.hpp"
#include "workshop/items.hpp"

namespace fs = std::filesystem;

namespace assets {
// Test names already say which file a case checks.
void PrintTo(const ImageEntry& e, std::ostream* os) {
    *os << e.file;
}
void PrintTo(const SoundEntry& e, std::ostream* os) {
    *os << e.file;
}
}  // namespace assets

namespace {

const fs::path kRoot = TAVRELLO_RESOURCES_DIR;

const assets::AssetList& list() {
    static const assets::AssetList l = assets::load(TAVRELLO_ASSET_LIST);
    return l;
}

std::vector<assets::ImageEntry> all_images() {
    std::vector<assets::ImageEntry> all = list().images;
    const auto pictures = assets::game_pictures(list().game_lists);
    all.insert(all.end(), pictures.begin(), pictures.end());
    return all;
}

std::string read_file(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A decoded PNG; pixels are premultiplied ARGB.
struct Image {
    std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> s{nullptr, cairo_surface_destroy};
    bool ok() const { return s && cairo_surface_status(s.get()) == CAIRO_STATUS_SUCCESS; }
    int w() const { return cairo_image_surface_get_width(s.get()); }
    int h() const { return cairo_image_surface_get_height(s.get()); }
    uint32_t at(int x, int y) const {
        const unsigned char* row =
            cairo_image_surface_get_data(s.get()) + y * cairo_image_surface_get_stride(s.get());
        return reinterpret_cast<const uint32_t*>(row)[x];
    }
    int alpha(int x, int y) const { return at(x, y) >> 24; }
    // Mean luminance of the visible pixels, weighted by their opacity (0 to 255).
    double luminance() const {
        double sum = 0, weight = 0;
        for (int y = 0; y < h(); ++y) {
            for (int x = 0; x < w(); ++x) {
                const uint32_t p = at(x, y);
                const double a = p >> 24;
                sum += 0.299 * ((p >> 16) & 255) + 0.587 * ((p >> 8) & 255) +
                       0.114 * (p & 255);  // premultiplied
                weight += a;
            }
        }
        return weight > 0 ? 255 * sum / weight : 0;
    }
    int visible_pixels(int x0, int y0, int w, int h) const {
        int n = 0;
        for (int y = y0; y < y0 + h; ++y) {
            for (int x = x0; x < x0 + w; ++x) n += alpha(x, y) > 0;
        }
        return n;
    }
};

Image load_png(const fs::path& file) {
    Image i;
    i.s.reset(cairo_image_surface_create_from_png(file.c_str()));
    if (i.ok() && cairo_image_surface_get_format(i.s.get()) != CAIRO_FORMAT_ARGB32) {
        // Opaque PNGs load as RGB24: give them full alpha so that every check reads the same form.
        cairo_surface_t* argb = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, i.w(), i.h());
        cairo_t* cr = cairo_create(argb);
        cairo_set_source_surface(cr, i.s.get(), 0, 0);
        cairo_paint(cr);
        cairo_destroy(cr);
        i.s.reset(argb);
    }
    if (i.ok()) cairo_surface_flush(i.s.get());
    return i;
}

// A test name for a file: "menu/bg.png" -> "menu__bg_png".
std::string test_name(const std::string& file) {
    std::string name;
    for (const char c : file) {
        if (c == '/') {
            name += "__";
        } else {
            name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        }
    }
    return name;
}

// ---- Images -------------------------------------------------------------------------------------

class ImageFile : public testing::TestWithParam<assets::ImageEntry> {};

TEST_P(ImageFile, ExistsAtBothScalesWithItsSize) {
    const auto& e = GetParam();
    for (const int scale : {1, 2}) {
        const fs::path file = kRoot / (scale == 1 ? e.file : assets::hd_name(e.file));
        const Image img = load_png(file);
        ASSERT_TRUE(img.ok()) << file << " is missing or does not decode";
        EXPECT_EQ(img.w(), e.w * scale) << file;
        EXPECT_EQ(img.h(), e.h * scale) << file;
        EXPECT_GT(img.visible_pixels(0, 0, img.w(), img.h()), 0) << file << " is empty";
    }
}

INSTANTIATE_TEST_SUITE_P(Assets, ImageFile, testing::ValuesIn(all_images()),
                         [](const auto& info) { return test_name(info.param.file); });

// Every pressed image ("_12", the puzzle's level buttons "_L3" beside "_L1", the squeezed arrow)
// is darker than its normal image.
TEST(Buttons, PressedImagesAreDarkerThanNormalOnes) {
    std::map<std::string, std::string> pairs;  // pressed -> normal
    for (const auto& e : list().images) {
        const std::string& f = e.file;
        if (f.size() > 7 && f.ends_with("_12.png")) pairs[f] = f.substr(0, f.size() - 7) + "_11.png";
        if (f.starts_with("minigame_button_") && f.ends_with("3.png"))
            pairs[f] = f.substr(0, f.size() - 5) + "1.png";
    }
    pairs["cross_v2/arrow_squeezed.png"] = "cross_v2/arrow.png";
    ASSERT_EQ(pairs.size(), 19u);
    for (const auto& [pressed, normal] : pairs) {
        for (const auto& [p, n] :
             {std::pair{pressed, normal}, {assets::hd_name(pressed), assets::hd_name(normal)}}) {
            const Image a = load_png(kRoot / p), b = load_png(kRoot / n);
            ASSERT_TRUE(a.ok() && b.ok()) << p << " / " << n;
            EXPECT_LT(a.luminance(), b.luminance() - 10) << p << " is not visibly darker than " << n;
        }
    }
}

TEST(Sheets, FramesHoldArtAndTheGuttersStayClear) {
    int sheets = 0;
    for (const auto& e : list().images) {
        if (e.kind != assets::ImageKind::sheet) continue;
        ++sheets;
        for (const int scale : {1, 2}) {
            const Image img = load_png(kRoot / (scale == 1 ? e.file : assets::hd_name(e.file)));
            ASSERT_TRUE(img.ok()) << e.file;
            std::vector<bool> inside(img.w() * img.h(), false);
            for (const auto& f : e.frames) {
                ASSERT_LE((f.x + f.w) * scale, img.w()) << e.file;
                ASSERT_LE((f.y + f.h) * scale, img.h()) << e.file;
                for (int y = f.y * scale; y < (f.y + f.h) * scale; ++y) {
                    for (int x = f.x * scale; x < (f.x + f.w) * scale; ++x) inside[y * img.w() + x] = true;
                }
                EXPECT_GT(img.visible_pixels(f.x * scale, f.y * scale, f.w * scale, f.h * scale),
                          f.w * f.h / 4)
                    << e.file << " frame at " << f.x << "," << f.y << " is empty";
            }
            int stray = 0;
            for (int y = 0; y < img.h(); ++y) {
                for (int x = 0; x < img.w(); ++x) stray += !inside[y * img.w() + x] && img.alpha(x, y) > 0;
            }
            EXPECT_EQ(stray, 0) << e.file << " draws outside its frames";
        }
    }
    EXPECT_EQ(sheets, 2);
}

TEST(Masks, AreOpaqueBlackWithAWhiteWindow) {
    int masks = 0;
    for (const auto& e : list().images) {
        if (e.kind != assets::ImageKind::mask || e.outline) continue;
        ++masks;
        for (const int scale : {1, 2}) {
            const Image img = load_png(kRoot / (scale == 1 ? e.file : assets::hd_name(e.file)));
            ASSERT_TRUE(img.ok()) << e.file;
            const auto& win = e.window;
            for (int y = 0; y < img.h(); ++y) {
                for (int x = 0; x < img.w(); ++x) {
                    const bool in = x >= win.x * scale && x < (win.x + win.w) * scale && y >= win.y * scale &&
                                    y < (win.y + win.h) * scale;
                    ASSERT_EQ(img.at(x, y), in ? 0xffffffffu : 0xff000000u)
                        << e.file << " at " << x << "," << y;
                }
            }
        }
    }
    EXPECT_EQ(masks, 1);
}

// A cut mask is opaque grey: white inside the cutter's outline, black around it, grey only on the
// smoothed edge, all of it inside its window, and no black hole inside the shape (a hole would cut
// a hole into the cookie).
TEST(Masks, OutlineMasksAreWhiteShapesWithoutHolesOnBlack) {
    int masks = 0;
    for (const auto& e : list().images) {
        if (e.kind != assets::ImageKind::mask || !e.outline) continue;
        ++masks;
        for (const int scale : {1, 2}) {
            const Image img = load_png(kRoot / (scale == 1 ? e.file : assets::hd_name(e.file)));
            ASSERT_TRUE(img.ok()) << e.file;
            const auto& win = e.window;
            int white = 0;
            for (int y = 0; y < img.h(); ++y) {
                for (int x = 0; x < img.w(); ++x) {
                    const uint32_t p = img.at(x, y), v = p & 255;
                    ASSERT_EQ(p >> 8, 0xff0000u | v << 8 | v)
                        << e.file << " is not opaque grey at " << x << "," << y;
                    const bool in = x >= win.x * scale && x < (win.x + win.w) * scale && y >= win.y * scale &&
                                    y < (win.y + win.h) * scale;
                    if (!in) {
                        ASSERT_EQ(v, 0u) << e.file << " shows outside its window at " << x << "," << y;
                    }
                    white += v == 255;
                }
            }
            EXPECT_GT(white, win.w * win.h * scale * scale / 4) << e.file << " shows too little";
            // Every dark pixel must be reachable from the border through dark pixels.
            std::vector<char> seen(img.w() * img.h(), 0);
            std::vector<std::pair<int, int>> todo;
            auto push = [&](int x, int y) {
                if (x < 0 || y < 0 || x >= img.w() || y >= img.h() || seen[y * img.w() + x]) return;
                if ((img.at(x, y) & 255) >= 128) return;
                seen[y * img.w() + x] = 1;
                todo.emplace_back(x, y);
            };
            for (int x = 0; x < img.w(); ++x) push(x, 0), push(x, img.h() - 1);
            for (int y = 0; y < img.h(); ++y) push(0, y), push(img.w() - 1, y);
            while (!todo.empty()) {
                const auto [x, y] = todo.back();
                todo.pop_back();
                push(x + 1, y), push(x - 1, y), push(x, y + 1), push(x, y - 1);
            }
            int holes = 0, hx = 0, hy = 0;
            for (int y = 0; y < img.h(); ++y) {
                for (int x = 0; x < img.w(); ++x) {
                    if ((img.at(x, y) & 255) < 128 && !seen[y * img.w() + x] && !holes++) hx = x, hy = y;
                }
            }
            EXPECT_EQ(holes, 0) << e.file << " has a hole inside its shape, at " << hx << "," << hy;
        }
    }
    EXPECT_EQ(masks, items::catalogue().cutter_count());
}

// ---- The item catalogue's art -------------------------------------------------------------------

const fs::path kImg = kRoot / "img";

// Mean colour of the visible pixels (0 to 255 each), unpremultiplied.
struct Rgb {
    double r = 0, g = 0, b = 0;
};
Rgb mean_colour(const Image& img) {
    double r = 0, g = 0, b = 0, a = 0;
    for (int y = 0; y < img.h(); ++y) {
        for (int x = 0; x < img.w(); ++x) {
            const uint32_t p = img.at(x, y);
            r += (p >> 16) & 255, g += (p >> 8) & 255, b += p & 255, a += (p >> 24) / 255.0;
        }
    }
    return a > 0 ? Rgb{r / a, g / a, b / a} : Rgb{};
}
double distance(Rgb a, Rgb b) {
    return std::sqrt((a.r - b.r) * (a.r - b.r) + (a.g - b.g) * (a.g - b.g) + (a.b - b.b) * (a.b - b.b));
}

// The cutter's rim, its cut mask, every dough's raw and baked cookie and the cookie's shadow are
// drawn from one outline: the cookie is opaque exactly where the mask shows (at the mask's centre),
// the rim lies outside that shape and leaves it clear, and the shadow lies under it.
// The eraser of every bite: opaque in the middle, clear at the corners, a soft rim of a pixel or two,
// and a top edge that bulges in two or three tooth marks (a polygon's corners would count as none).
TEST(Eating, TheBiteIsRoundWithToothMarksAndASoftEdge) {
    for (const int scale : {1, 2}) {
        const Image img = load_png(kRoot / (scale == 1 ? "eat_shape.png" : "eat_shape-hd.png"));
        ASSERT_TRUE(img.ok());
        const int w = img.w(), h = img.h();
        EXPECT_EQ(img.alpha(w / 2, h / 2), 255) << "scale " << scale;
        for (const auto& [x, y] : {std::pair{0, 0}, {w - 1, 0}, {0, h - 1}, {w - 1, h - 1}})
            EXPECT_EQ(img.alpha(x, y), 0) << "corner " << x << "," << y << " at scale " << scale;

        // Across the middle row, the rim from clear to opaque is one or two pixels wide each side.
        int rim = 0;
        for (int x = 0; x < w; ++x) rim += img.alpha(x, h / 2) > 16 && img.alpha(x, h / 2) < 240;
        EXPECT_GE(rim, 2) << "scale " << scale;
        EXPECT_LE(rim, 4) << "scale " << scale;

        // The top edge, column by column: each tooth is a dip of the edge's row between two rises.
        std::vector<int> top;
        for (int x = 0; x < w; ++x) {
            int y = 0;
            while (y < h && img.alpha(x, y) < 128) ++y;
            if (y < h) top.push_back(y);
        }
        // Counted with a pixel's (two at "-hd") hysteresis, so anti-aliasing steps are no teeth.
        int teeth = 0, turn = top.front();
        bool climbing = true;  // the edge rises (y falls) towards a tooth's tip
        for (const int y : top) {
            if (climbing) {
                turn = std::min(turn, y);
                if (y >= turn + scale) ++teeth, climbing = false, turn = y;
            } else {
                turn = std::max(turn, y);
                if (y <= turn - scale) climbing = true, turn = y;
            }
        }
        EXPECT_GE(teeth, 2) << "scale " << scale;
        EXPECT_LE(teeth, 3) << "scale " << scale;
    }
}

TEST(Catalogue, CutterMaskCookieAndShadowShareOneOutline) {
    const items::Catalogue& c = items::catalogue();
    ASSERT_GE(c.cutter_count(), 16);
    for (int m = 1; m <= c.cutter_count(); ++m) {
        const Image mask = load_png(kImg / assets::hd_name("mask_model" + std::to_string(m) + ".png"));
        const Image rim = load_png(kImg / assets::hd_name(c.step3.at(m + 4).model_file_name));
        const Image shadow = load_png(kImg / assets::hd_name(c.shadow(m).img));
        ASSERT_TRUE(mask.ok() && rim.ok() && shadow.ok()) << "cutter " << m;
        // The outline stands where the mask's window says: centred, or moved up or down to make
        // up for where the workshop lays that mask.
        const std::string mask_file = "img/mask_model" + std::to_string(m) + ".png";
        const auto listed = std::find_if(list().images.begin(), list().images.end(),
                                         [&](const assets::ImageEntry& e) { return e.file == mask_file; });
        ASSERT_NE(listed, list().images.end()) << mask_file;
        const int dy =
            static_cast<int>(std::lround(2 * (listed->window.y + listed->window.h / 2.0) - listed->h));
        auto shows = [&](int x, int y) {  // mask pixel, in the mask's own coordinates but for that offset
            y += dy;
            return x >= 0 && y >= 0 && x < mask.w() && y < mask.h() && (mask.at(x, y) & 255) >= 128;
        };
        for (int d = 1; d <= static_cast<int>(c.dough.size()); ++d) {
            for (const std::string& file : {c.cookie(d, m).img, c.cookie(d, m).img_baked}) {
                const Image cookie = load_png(kImg / assets::hd_name(file));
                ASSERT_TRUE(cookie.ok()) << file;
                const int ox = (mask.w() - cookie.w()) / 2, oy = (mask.h() - cookie.h()) / 2;
                int area = 0, differ = 0;
                for (int y = 0; y < cookie.h(); ++y) {
                    for (int x = 0; x < cookie.w(); ++x) {
                        const bool opaque = cookie.alpha(x, y) >= 128;
                        area += opaque;
                        differ += opaque != shows(x + ox, y + oy);
                    }
                }
                EXPECT_LT(differ, area / 200 + 1) << file << " and mask_model" << m << " differ in outline";
            }
        }
        // The rim and the shadow are centred on the cookie as the mask is on the sheet.
        const int rx = (mask.w() - rim.w()) / 2, ry = (mask.h() - rim.h()) / 2;
        int rim_inside = 0, rim_pixels = 0, covered = 0, shape = 0;
        for (int y = 0; y < rim.h(); ++y) {
            for (int x = 0; x < rim.w(); ++x) {
                const bool in = shows(x + rx, y + ry);
                if (rim.alpha(x, y) >= 128) ++rim_pixels, rim_inside += in;
                if (in)
                    ++shape, covered +=
                             shadow.alpha(x + (shadow.w() - rim.w()) / 2, y + (shadow.h() - rim.h()) / 2) > 0;
            }
        }
        EXPECT_GT(rim_pixels, 0) << "cutter " << m;
        EXPECT_LT(rim_inside, rim_pixels / 100 + 1) << "the rim of cutter " << m << " covers its cookie";
        EXPECT_GT(covered, shape * 99 / 100) << "the shadow of cutter " << m << " misses its cookie";
    }
}

// Each dough, each glaze and each colour of a decoration category is its own colour.
TEST(Catalogue, DoughsGlazesAndDecorationColoursDiffer) {
    const items::Catalogue& c = items::catalogue();
    auto all_differ = [](const std::vector<std::string>& files, double at_least) {
        std::vector<Rgb> colours;
        for (const auto& f : files) {
            const Image img = load_png(kImg / f);
            ASSERT_TRUE(img.ok()) << f;
            colours.push_back(mean_colour(img));
        }
        for (size_t i = 0; i < files.size(); ++i) {
            for (size_t j = i + 1; j < files.size(); ++j) {
                EXPECT_GT(distance(colours[i], colours[j]), at_least)
                    << files[i] << " looks like " << files[j];
            }
        }
    };
    std::vector<std::string> sheets, balls;
    for (const auto& d : c.dough) sheets.push_back(d.large_dough), balls.push_back(d.small_dough);
    all_differ(sheets, 40);
    all_differ(balls, 40);
    // The plain glazes of one cutter, and the items of each sprinkle category.
    std::vector<std::string> glazes;
    for (int p : items::listed_items(c.step6, c.step6.at(1).name, 1))
        glazes.push_back(c.step6.at(p).model_file_name);
    ASSERT_GE(glazes.size(), 4u);
    all_differ(glazes, 40);
    for (int s : items::selectors(c.step7)) {
        std::vector<std::string> colours;
        for (int p : items::listed_items(c.step7, c.step7.at(s).name, std::nullopt))
            colours.push_back(c.step7.at(p).model_file_name);
        all_differ(colours, 30);
    }
}

// ---- Sounds --------------------------------------------------------------------------------------

uint64_t be(const std::string& s, size_t at, int bytes) {
    uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) v = v << 8 | static_cast<unsigned char>(s[at + i]);
    return v;
}

class SoundFile : public testing::TestWithParam<assets::SoundEntry> {};

TEST_P(SoundFile, DecodesAsOggVorbisAndAsCaf) {
    const auto& e = GetParam();
    const double min_seconds = std::max(0.05, e.min_seconds);

    const fs::path ogg = kRoot / (e.file + ".ogg");
    OggVorbis_File vf;
    ASSERT_EQ(ov_fopen(ogg.c_str(), &vf), 0) << ogg << " is missing or not Ogg Vorbis";
    const vorbis_info* vi = ov_info(&vf, -1);
    EXPECT_EQ(vi->rate, 44100) << ogg;
    EXPECT_EQ(vi->channels, 1) << ogg;
    EXPECT_GE(ov_time_total(&vf, -1), min_seconds) << ogg;
    float peak = 0;
    for (;;) {
        float** pcm;
        int section;
        const long n = ov_read_float(&vf, &pcm, 4096, &section);
        if (n <= 0) {
            EXPECT_EQ(n, 0) << ogg << " has a broken stream";
            break;
        }
        for (long i = 0; i < n; ++i) peak = std::max(peak, std::abs(pcm[0][i]));
    }
    EXPECT_GT(peak, 0.2f) << ogg << " is (nearly) silent";
    ov_clear(&vf);

    const std::string caf = read_file(kRoot / (e.file + ".caf"));
    ASSERT_GE(caf.size(), 68u) << e.file << ".caf is missing or too short";
    EXPECT_EQ(caf.substr(0, 4), "caff");
    EXPECT_EQ(be(caf, 4, 2), 1u);
    ASSERT_EQ(caf.substr(8, 4), "desc");
    EXPECT_EQ(be(caf, 12, 8), 32u);
    EXPECT_EQ(std::bit_cast<double>(be(caf, 20, 8)), 44100.0);
    EXPECT_EQ(caf.substr(28, 4), "lpcm");
    EXPECT_EQ(be(caf, 32, 4), 2u) << "little-endian integer samples";
    EXPECT_EQ(be(caf, 36, 4), 2u) << "bytes per packet";
    EXPECT_EQ(be(caf, 40, 4), 1u) << "frames per packet";
    EXPECT_EQ(be(caf, 44, 4), 1u) << "channels";
    EXPECT_EQ(be(caf, 48, 4), 16u) << "bits per channel";
    ASSERT_EQ(caf.substr(52, 4), "data");
    const uint64_t data = be(caf, 56, 8);
    EXPECT_EQ(data, caf.size() - 64) << "the data chunk runs to the end of the file";
    EXPECT_GE((data - 4) / 2.0 / 44100.0, min_seconds);
}

INSTANTIATE_TEST_SUITE_P(Assets, SoundFile, testing::ValuesIn(list().sounds),
                         [](const auto& info) { return test_name(info.param.file); });

// ---- Fonts ---------------------------------------------------------------------------------------

TEST(Fonts, EveryNamedFaceIsMappedToACopiedTrueTypeFile) {
    const auto map = nlohmann::json::parse(read_file(kRoot / "fonts/fonts.json"));
    for (const char* name : {"native.systemFont", "native.systemFontBold", "Helvetica", "FredokaOne-Regular",
                             "fredoka", "open_sans_regular_64"}) {
        ASSERT_TRUE(map.contains(name)) << name;
        const std::string ttf = read_file(kRoot / "fonts" / map[name]["file"].get<std::string>());
        ASSERT_GE(ttf.size(), 1000u) << name;
        EXPECT_EQ(ttf.substr(0, 4), std::string("\0\1\0\0", 4)) << name << " is not a TrueType file";
    }
    EXPECT_TRUE(map["fredoka"]["bitmap"].get<bool>());
    EXPECT_TRUE(map["open_sans_regular_64"]["bitmap"].get<bool>());
}

TEST(Fonts, TheSystemFontIsTheOneFallbackForUnmappedNames) {
    const auto map = nlohmann::json::parse(read_file(kRoot / "fonts/fonts.json"));
    std::vector<std::string> fallbacks;
    for (const auto& [name, entry] : map.items())
        if (entry.value("fallback", false)) fallbacks.push_back(name);
    EXPECT_EQ(fallbacks, std::vector<std::string>{"native.systemFont"});
}

// ---- Default game lists ----------------------------------------------------------------------------

std::string file_name(const std::string& address) {
    return address.substr(address.rfind('/') + 1);
}

bool reads_as_number(const std::string& s) {
    char* end = nullptr;
    std::strtod(s.c_str(), &end);
    return end != s.c_str() && *end == '\0';
}

TEST(GameLists, SecondVersionListsNameShippedBanners) {
    const auto& g = list().game_lists;
    for (const auto& target : g.targets) {
        const auto games =
            nlohmann::json::parse(read_file(kRoot / assets::expand(g.v2_list, "target", target)));
        ASSERT_TRUE(games.is_array()) << target;
        ASSERT_GE(games.size(), 2u) << target;
        for (const auto& r : games) {
            for (const char* key :
                 {"app_id", "app_name", "url_store", "url_icon", "url_icon_hd", "url_icon_xhd"}) {
                ASSERT_TRUE(r.contains(key) && r[key].is_string()) << target << " lacks " << key;
            }
            EXPECT_EQ(r["url_store"].get<std::string>().find("://"), std::string::npos) << "no scheme";
            const std::string icon = file_name(r["url_icon"]);
            EXPECT_EQ(file_name(r["url_icon_hd"]), assets::hd_name(icon));
            const Image banner = load_png(kRoot / assets::expand(g.v2_picture, "icon", icon));
            ASSERT_TRUE(banner.ok()) << icon;
            EXPECT_EQ(banner.w(), g.v2_w);
            EXPECT_EQ(banner.h(), g.v2_h);
        }
    }
}

// The first version reads its list as a key-value file whose values are not escaped: each entry
// is "n:key<=>value~" and must come back as written.
TEST(GameLists, FirstVersionListsReadBackAsWrittenAndNameShippedIcons) {
    const auto& g = list().game_lists;
    for (const auto& target : g.targets) {
        const std::string text = read_file(kRoot / assets::expand(g.v1_list, "target", target));
        ASSERT_FALSE(text.empty()) << target;
        ASSERT_EQ(text.back(), '~');
        std::map<int, std::map<std::string, std::string>> records;
        std::stringstream entries(text);
        for (std::string entry; std::getline(entries, entry, '~');) {
            const auto colon = entry.find(':'), arrow = entry.find("<=>");
            ASSERT_NE(colon, std::string::npos) << entry;
            ASSERT_NE(arrow, std::string::npos) << entry;
            ASSERT_LT(colon, arrow) << entry;
            const std::string value = entry.substr(arrow + 3);
            EXPECT_EQ(value.find(':'), std::string::npos) << "a \":\" cuts the value: " << entry;
            EXPECT_EQ(value.find("<=>"), std::string::npos) << entry;
            EXPECT_FALSE(value.empty()) << "an empty value reads as absent: " << entry;
            records[std::stoi(entry.substr(0, colon))][entry.substr(colon + 1, arrow - colon - 1)] = value;
        }
        ASSERT_GE(records.size(), 2u) << target;
        EXPECT_EQ(records.begin()->first, 1);
        EXPECT_EQ(records.rbegin()->first, static_cast<int>(records.size())) << "records are numbered 1..n";
        for (auto& [n, r] : records) {
            EXPECT_FALSE(reads_as_number(r["app_id"])) << r["app_id"];
            EXPECT_FALSE(r["url_store"].empty());
            const std::string icon = file_name(r["url_icon"]);
            EXPECT_EQ(file_name(r["url_icon_hd"]), assets::hd_name(icon));
            const Image card = load_png(kRoot / assets::expand(g.v1_picture, "icon", icon));
            ASSERT_TRUE(card.ok()) << icon;
            EXPECT_EQ(card.w(), g.v1_w);
            EXPECT_EQ(card.h(), g.v1_h);
        }
    }
}

// ---- The generator ------------------------------------------------------------------------------

// A second run into a fresh directory writes the very same bytes.
TEST(Generator, IsDeterministic) {
    const fs::path dir = fs::temp_directory_path() / ("tavrello_assets_" + std::to_string(::getpid()));
    const std::string cmd = std::string(TAVRELLO_GENERATOR) + " --resources " + dir.string();
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    int compared = 0;
    for (const auto& f : fs::recursive_directory_iterator(dir)) {
        if (!f.is_regular_file()) continue;
        const fs::path rel = fs::relative(f.path(), dir);
        EXPECT_EQ(read_file(f.path()) == read_file(kRoot / rel), true) << rel << " differs between runs";
        ++compared;
    }
    fs::remove_all(dir);
    EXPECT_GT(compared, 300);
}

}  // namespace
