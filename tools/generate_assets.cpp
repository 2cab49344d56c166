// The asset generator: draws every image of the asset list at both scales, synthesises every
// sound as Ogg Vorbis and CAF, copies the fonts with their name mapping, and writes the default
// cross-promotion game lists with their pictures. Optionally writes a contact sheet of all images.
//
//   generate_assets [--list FILE] [--resources DIR] [--contact-sheet FILE.png]
//                   [--catalogue-entries FILE]   (writes the list lines of the catalogue's images)
#include <cairo.h>
#include <png.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tools/asset_list.hpp"
#include "tools/audio_files.hpp"
#include "tools/images.hpp"
#include "tools/synth.hpp"

namespace fs = std::filesystem;

namespace {

// An empty contact_sheet or catalogue_entries path means that output was not asked for; list and
// resources start from paths set at build time.
struct Options {
    fs::path list = TAVRELLO_ASSET_LIST;
    fs::path resources = TAVRELLO_RESOURCES_DIR;
    fs::path contact_sheet;
    fs::path catalogue_entries;
};

// Reads options as name and value pairs; when an option is repeated, the later value replaces the
// earlier one.
Options parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // This runs before the name is looked at, so a lone "--help" at the end reports a missing
        // value, not an unknown option. It also keeps the argv[++i] below within argc.
        if (i + 1 >= argc) throw std::runtime_error("missing value after " + a);
        if (a == "--list") {
            o.list = argv[++i];
        } else if (a == "--resources") {
            o.resources = argv[++i];
        } else if (a == "--contact-sheet") {
            o.contact_sheet = argv[++i];
        } else if (a == "--catalogue-entries") {
            o.catalogue_entries = argv[++i];
        } else {
            throw std::runtime_error("unknown option " + a);
        }
    }
    return o;
}

void write_text(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    // Binary mode keeps each "\n" as a single byte on every platform. A failed open leaves the
    // stream in a failed state, so the check after the write catches that too.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out) throw std::runtime_error("cannot write " + file.string());
}

// libpng reports a failure by a jump back to here.
bool write_rows(png_structp png, png_infop info, FILE* f, int w, int h,
                const std::vector<unsigned char>& rgba) {
    // setjmp gives 0 on the first pass and non-zero when libpng jumps back. The jump runs no
    // destructors, so this function must not own objects that need one: the pixel buffer, the FILE
    // and the png structs all belong to save_png, which releases them on either result.
    if (setjmp(png_jmpbuf(png))) return false;
    png_init_io(png, f);
    png_set_compression_level(png, 3);
    // Naming a single filter spares libpng from trying several on each row.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // Rows are packed at exactly w * 4 bytes, unlike the surface's rows, which may be padded. The
    // cast makes the offset a size_t before it is multiplied.
    for (int y = 0; y < h; ++y) png_write_row(png, rgba.data() + static_cast<size_t>(y) * w * 4);
    png_write_end(png, info);
    return true;
}

// Writes an ARGB surface as an RGBA PNG with quick compression: the set is large, and packing it
// tighter costs several times the drawing for a fifth of the bytes.
bool save_png(cairo_surface_t* s, const fs::path& file) {
    // The pixels are read straight from the surface's memory, so the caller must have flushed it.
    const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
    const int stride = cairo_image_surface_get_stride(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    std::vector<unsigned char> rgba(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y) {
        // Rows in the surface lie stride bytes apart. A pixel is one 32-bit word in the machine's
        // own byte order, so the channels are taken by shifting and not by byte position.
        const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride);
        unsigned char* out = rgba.data() + static_cast<size_t>(y) * w * 4;
        for (int x = 0; x < w; ++x, out += 4) {
            const uint32_t p = row[x], a = p >> 24;
            // PNG wants colour that is not multiplied by alpha, so this divides it out, with a / 2
            // added to round to nearest. For c = 64 and a = 128 it gives (16320 + 64) / 128 = 128.
            // As c is at most a in premultiplied pixels, the result never passes 255; a clear
            // pixel becomes 0 and avoids a division by zero.
            auto straight = [a](uint32_t c) { return a == 0 ? 0u : (c * 255 + a / 2) / a; };
            out[0] = static_cast<unsigned char>(straight((p >> 16) & 255));
            out[1] = static_cast<unsigned char>(straight((p >> 8) & 255));
            out[2] = static_cast<unsigned char>(straight(p & 255));
            out[3] = static_cast<unsigned char>(a);
        }
    }
    FILE* f = std::fopen(file.c_str(), "wb");
    if (!f) return false;
    // The null handlers select libpng's own error handling, which makes the jump that write_rows
    // catches.
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    const bool ok = png && info && write_rows(png, info, f, w, h, rgba);
    png_destroy_write_struct(&png, &info);
    // fclose stands first so that the file is closed even when writing failed. It also flushes the
    // last buffered bytes, so its result counts towards success.
    return std::fclose(f) == 0 && ok;
}

// The recipe draws in list units whatever the scale: for a 100x40 image at scale 2 the surface is
// 200x80, but draw still receives 100 and 40 and cairo_scale does the rest. Recipes therefore must
// not replace the transform with an absolute one, or the large image would come out wrong.
void write_png(const fs::path& file, int w, int h, int scale, const images::Draw& draw) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w * scale, h * scale);
    cairo_t* cr = cairo_create(s);
    cairo_scale(cr, scale, scale);
    draw(cr, w, h);
    cairo_destroy(cr);
    cairo_surface_flush(s);
    // The result is kept until the surface is freed, so that a failed write does not leak it when
    // the exception leaves.
    const bool ok = save_png(s, file);
    cairo_surface_destroy(s);
    if (!ok) throw std::runtime_error("cannot write " + file.string());
}

// Both scales of one image: the plain file and its "-hd" twin.
void write_image(const fs::path& root, const assets::ImageEntry& e, const images::Draw& draw) {
    fs::create_directories((root / e.file).parent_path());
    write_png(root / e.file, e.w, e.h, 1, draw);
    // The large image is drawn afresh from the recipe, not enlarged from the small one, so its
    // edges stay sharp.
    write_png(root / assets::hd_name(e.file), e.w, e.h, 2, draw);
}

// The name carries no extension; each suffix in the list is appended to it and picks the writer.
// The samples are made once by the caller, so every form holds the same sound.
void write_sound(const fs::path& root, const assets::AssetList& list, const std::string& name,
                 const std::vector<float>& samples) {
    fs::create_directories((root / name).parent_path());
    // The stream's serial number comes from the name and not from a random source, since a random
    // one would change the file's bytes on each run. The mask keeps it within 31 bits, so it is
    // never negative when read as a signed number.
    const uint32_t serial = static_cast<uint32_t>(std::hash<std::string>{}(name)&0x7fffffff);
    for (const auto& suffix : list.sound_suffixes) {
        const fs::path file = root / (name + suffix);
        if (suffix == ".ogg") {
            audio_files::write_ogg(file, samples, synth::kRate, serial);
        } else if (suffix == ".caf") {
            audio_files::write_caf(file, samples, synth::kRate);
        } else {
            // A suffix without a writer stops the job with an error; skipping it would leave a
            // listed form of the sound unnoticed and absent.
            throw std::runtime_error("no writer for sound files " + suffix);
        }
    }
}

// Values of the key-value list files are written unescaped, so they must not hold the
// separators, and app_id must not read back as a number.
void check_record_values(const assets::Game& g,
                         const std::vector<std::pair<std::string, std::string>>& fields) {
    for (const auto& [key, value] : fields) {
        // The single colon also rules out a store or icon address with a scheme, because "://"
        // contains one.
        for (const char* bad : {":", "~", "<=>"}) {
            if (value.find(bad) != std::string::npos) {
                throw std::runtime_error("game " + g.app_id + ": " + key + " holds \"" + bad + "\"");
            }
        }
    }
    // strtod leaves end at the start only when no number could be read. Even a numeric prefix is
    // refused: "12abc" moves end by two characters and fails, and so does an id that begins with
    // "inf" or "nan".
    char* end = nullptr;
    std::strtod(g.app_id.c_str(), &end);
    if (end != g.app_id.c_str()) throw std::runtime_error("game app_id " + g.app_id + " reads as a number");
}

// Builds both list formats from the same fields in one pass, so they cannot disagree. The whole
// set is rebuilt for each target because the store address depends on it.
void write_game_lists(const fs::path& root, const assets::GameLists& lists) {
    for (const auto& target : lists.targets) {
        nlohmann::ordered_json v2 = nlohmann::ordered_json::array();
        std::string v1;
        int n = 0;
        for (const auto& g : lists.games) {
            const std::vector<std::pair<std::string, std::string>> fields = {
                {"app_id", g.app_id},
                {"app_name", g.app_name},
                {"url_store", assets::store_url(lists, target, g)},
                {"url_icon", assets::icon_url(lists, g, "")},
                {"url_icon_hd", assets::icon_url(lists, g, "-hd")},
                {"url_icon_xhd", assets::icon_url(lists, g, "-xhd")}};
            check_record_values(g, fields);
            // The ordered JSON type keeps the keys in the order of fields; the plain one would
            // sort them.
            nlohmann::ordered_json record;
            ++n;
            for (const auto& [key, value] : fields) {
                record[key] = value;
                // The first game's app_id "abc" becomes "1:app_id<=>abc~". The number ties a
                // record's fields together; it starts at 1 and begins again for each target.
                v1 += std::to_string(n) + ":" + key + "<=>" + value + "~";
            }
            v2.push_back(record);
        }
        write_text(root / assets::expand(lists.v2_list, "target", target), v2.dump(2) + "\n");
        write_text(root / assets::expand(lists.v1_list, "target", target), v1);
    }
}

// The face the platform draws a name with when no entry maps it; fonts.json marks it "fallback".
constexpr const char* kFallbackFont = "native.systemFont";

void write_fonts(const fs::path& root, const std::vector<assets::FontEntry>& fonts) {
    const fs::path dir = root / "fonts";
    fs::create_directories(dir);
    nlohmann::ordered_json map;
    for (const auto& f : fonts) {
        // Without overwrite_existing, a second run into the same directory would fail on the first
        // font already there.
        fs::copy_file(f.source, dir / f.file, fs::copy_options::overwrite_existing);
        // This replaces the whole entry, so the fallback mark has to be set after it. If a name is
        // listed twice, the later font wins.
        map[f.name] = {{"file", f.file}, {"bitmap", f.bitmap}};
        if (f.name == kFallbackFont) map[f.name]["fallback"] = true;
    }
    // Checked before fonts.json is written, so a mapping without a fallback never reaches the
    // disk. An empty font list ends here as well.
    if (!map.contains(kFallbackFont))
        throw std::runtime_error(std::string("the font list has no ") + kFallbackFont + " for the fallback");
    write_text(dir / "fonts.json", map.dump(2) + "\n");
}

// Runs the jobs on every core; the first failure is reported after all threads stop.
void run_parallel(const std::vector<std::function<void()>>& jobs) {
    std::atomic<size_t> next{0};
    std::mutex m;
    std::string error;
    auto worker = [&] {
        // The atomic increment hands each index to one thread only. Every worker goes one past the
        // end before it stops, so with 3 jobs and 2 threads next finishes at 5. A failed job does
        // not end its worker: the remaining jobs still run.
        for (size_t i; (i = next++) < jobs.size();) {
            try {
                jobs[i]();
            } catch (const std::exception& e) {
                // The exception has to be caught inside the worker, because one that leaves a
                // thread's function terminates the program. The lock guards error, which all
                // workers share.
                std::lock_guard lock(m);
                if (error.empty()) error = e.what();
            }
        }
    };
    std::vector<std::thread> threads;
    // hardware_concurrency may return 0 when the number is unknown, and then no job would run at
    // all.
    const unsigned n = std::max(1u, std::thread::hardware_concurrency());
    for (unsigned i = 0; i < n; ++i) threads.emplace_back(worker);
    // The workers use next, m, error and jobs by reference, so they must be joined before this
    // function returns. After the joins, error can be read without the lock.
    for (auto& t : threads) t.join();
    if (!error.empty()) throw std::runtime_error(error);
}

// One sheet with every image (its plain file) and its name under it.
void write_contact_sheet(const fs::path& root, const std::vector<assets::ImageEntry>& all,
                         const fs::path& out) {
    constexpr int kCols = 10, kCellW = 160, kCellH = 170, kBox = 140, kThumbH = 140;
    // Rounds up so that a partly filled last row gets its space: 23 images give (23 + 9) / 10 = 3
    // rows.
    const int rows = (static_cast<int>(all.size()) + kCols - 1) / kCols;
    cairo_surface_t* sheet = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kCols * kCellW, rows * kCellH);
    cairo_t* cr = cairo_create(sheet);
    cairo_set_source_rgb(cr, 0.93, 0.93, 0.95);
    cairo_paint(cr);
    for (size_t i = 0; i < all.size(); ++i) {
        // The top left corner of the thumbnail box inside its cell. Image 23 falls in column 3,
        // row 2, which gives x = 490 and y = 346.
        const double x = (i % kCols) * kCellW + 10, y = (i / kCols) * kCellH + 6;
        // A checkerboard shows what is transparent.
        for (int cy = 0; cy < kThumbH; cy += 10) {
            for (int cx = 0; cx < kBox; cx += 10) {
                const bool dark = ((cx + cy) / 10) % 2;
                cairo_set_source_rgb(cr, dark ? 0.8 : 0.9, dark ? 0.8 : 0.9, dark ? 0.82 : 0.92);
                cairo_rectangle(cr, x + cx, y + cy, 10, 10);
                cairo_fill(cr);
            }
        }
        cairo_surface_t* img = cairo_image_surface_create_from_png((root / all[i].file).c_str());
        // Cairo returns a surface with an error status, not null, for a file it cannot load. The
        // box then shows only the checkerboard, and the label below still names the file.
        if (cairo_surface_status(img) == CAIRO_STATUS_SUCCESS) {
            const double w = cairo_image_surface_get_width(img), h = cairo_image_surface_get_height(img);
            // Fits the image into the box and enlarges it at most twice. A 280x100 image gets 0.5
            // and is centred at 140x50; a 20x20 one stops at 2, although 7 would fill the box.
            const double s = std::min({kBox / w, kThumbH / h, 2.0});
            cairo_save(cr);
            cairo_translate(cr, x + (kBox - w * s) / 2, y + (kThumbH - h * s) / 2);
            cairo_scale(cr, s, s);
            cairo_set_source_surface(cr, img, 0, 0);
            cairo_paint(cr);
            cairo_restore(cr);
        }
        cairo_surface_destroy(img);
        cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
        cairo_set_font_size(cr, 9);
        cairo_set_source_rgb(cr, 0.1, 0.1, 0.15);
        const std::string label =
            all[i].file + " " + std::to_string(all[i].w) + "x" + std::to_string(all[i].h);
        cairo_text_extents_t e;
        cairo_text_extents(cr, label.c_str(), &e);
        // Only labels wider than 156 are squeezed: one of 312 is drawn at half size, while shorter
        // ones keep their size.
        const double fit = std::min(1.0, (kCellW - 4) / e.width);
        cairo_save(cr);
        cairo_translate(cr, x - 8 + (kCellW - e.width * fit) / 2, y + kThumbH + 14);
        cairo_scale(cr, fit, fit);
        cairo_move_to(cr, 0, 0);
        cairo_show_text(cr, label.c_str());
        cairo_restore(cr);
    }
    cairo_destroy(cr);
    // The status is held back so that the sheet is freed before a failure is thrown.
    const cairo_status_t st = cairo_surface_write_to_png(sheet, out.c_str());
    cairo_surface_destroy(sheet);
    if (st != CAIRO_STATUS_SUCCESS) throw std::runtime_error("cannot write " + out.string());
}

// The list and the recipes must name the same things: a listed file without a drawing or a
// drawing that the list does not name is a mistake.
template <typename Listed, typename Recipes, typename Key>
void check_same_names(const char* what, const Listed& listed, const Recipes& recipes, Key key) {
    // Sets make the comparison independent of order and of repeated names. Mismatches from both
    // directions are gathered first, so one run reports them all.
    std::set<std::string> names, made;
    for (const auto& e : listed) names.insert(e.file);
    for (const auto& r : recipes) made.insert(key(r));
    std::string missing;
    for (const auto& n : names) {
        if (!made.count(n)) missing += " " + n;
    }
    for (const auto& n : made) {
        if (!names.count(n)) missing += " (not listed) " + n;
    }
    if (!missing.empty()) throw std::runtime_error(std::string(what) + " without a recipe:" + missing);
}

// One image's line in the asset list.
std::string list_line(const assets::ImageEntry& e) {
    // This text is both what --catalogue-entries writes and what check_catalogue_entries compares.
    // A property left out here, such as a sheet's frames, is therefore not compared either.
    std::string line =
        "{\"file\": \"" + e.file + "\", \"size\": [" + std::to_string(e.w) + ", " + std::to_string(e.h) + "]";
    if (e.kind == assets::ImageKind::mask) {
        const auto& r = e.window;
        line += ", \"kind\": \"mask\", \"window\": [" + std::to_string(r.x) + ", " + std::to_string(r.y) +
                ", " + std::to_string(r.w) + ", " + std::to_string(r.h) + "]";
        if (e.outline) line += ", \"outline\": true";
    }
    return line + "}";
}

// The list must hold every image of the item catalogue exactly as the catalogue gives it.
void check_catalogue_entries(const std::vector<assets::ImageEntry>& listed) {
    std::map<std::string, std::string> lines;
    for (const auto& e : listed) lines[e.file] = list_line(e);
    std::string wrong;
    for (const auto& e : images::catalogue_images()) {
        const auto it = lines.find(e.file);
        // Comparing the finished lines covers name, size, mask window and outline at once. The
        // check goes one way: listed images that the catalogue does not have pass here.
        if (it == lines.end() || it->second != list_line(e)) wrong += "\n  " + list_line(e);
    }
    if (!wrong.empty())
        throw std::runtime_error(
            "the asset list lacks or differs from these catalogue images (the lines of "
            "--catalogue-entries):" +
            wrong);
}

}  // namespace

int main(int argc, char** argv) {
    try {
        const Options opt = parse(argc, argv);
        // Handled before the asset list is loaded, so the lines can be produced even while the
        // list lacks them and would fail the check below.
        if (!opt.catalogue_entries.empty()) {
            std::string text;
            // Every line ends in a comma, the last one too, so when pasted at the end of the JSON
            // array the final comma must go.
            for (const auto& e : images::catalogue_images()) text += "    " + list_line(e) + ",\n";
            write_text(opt.catalogue_entries, text);
            return 0;
        }
        const assets::AssetList list = assets::load(opt.list);
        // These checks come before any job is made, so a list that does not match the catalogue or
        // the recipes fails without touching the resources.
        check_catalogue_entries(list.images);
        const auto& drawings = images::recipes();
        const auto& sounds = synth::recipes();
        check_same_names("images", list.images, drawings, [](const auto& r) { return r.first; });
        check_same_names("sounds", list.sounds, sounds, [](const auto& r) { return r.first; });

        const fs::path& root = opt.resources;
        fs::create_directories(root);
        std::vector<std::function<void()>> jobs;
        // The longest jobs first, so that no core waits for a late start.
        for (const auto& [name, make] : sounds) {
            // make() is called inside the job, so the synthesis itself runs on the worker threads
            // and not while the jobs are queued.
            jobs.push_back([&, name = name, make = make] { write_sound(root, list, name, make()); });
        }
        for (const auto& e : list.images) {
            // The job refers to the list entry itself, so list.images must not change until
            // run_parallel returns. The name check above ensures that at() finds a drawing.
            jobs.push_back([&root, &e, &drawings] { write_image(root, e, drawings.at(e.file)); });
        }
        for (const auto& g : list.game_lists.games) {
            jobs.push_back([&root, &g, &list] {
                write_image(root, assets::banner_picture(list.game_lists, g),
                            [&](cairo_t* cr, double w, double h) { images::draw_game_banner(cr, w, h, g); });
            });
            jobs.push_back([&root, &g, &list] {
                write_image(root, assets::card_picture(list.game_lists, g),
                            [&](cairo_t* cr, double w, double h) { images::draw_game_card(cr, w, h, g); });
            });
        }
        jobs.push_back([&] { write_game_lists(root, list.game_lists); });
        jobs.push_back([&] { write_fonts(root, list.fonts); });
        // Jobs run at the same time and in no fixed order of completion, so none may depend on a
        // file that another one writes.
        run_parallel(jobs);

        // This has to follow run_parallel, because the sheet is made from the finished PNG files
        // read back from the resources.
        if (!opt.contact_sheet.empty()) {
            std::vector<assets::ImageEntry> all = list.images;
            const auto pictures = assets::game_pictures(list.game_lists);
            all.insert(all.end(), pictures.begin(), pictures.end());
            write_contact_sheet(root, all, opt.contact_sheet);
        }
        return 0;
    } catch (const std::exception& e) {
        // Errors from the options, the checks and the jobs all end up here, and the exit status of
        // 1 lets a calling script notice them.
        std::cerr << "generate_assets: " << e.what() << "\n";
        return 1;
    }
}
