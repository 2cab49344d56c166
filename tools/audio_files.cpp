/*
 * Turns interleaved float samples into a complete sound file held in a string of bytes, either Ogg
 * Vorbis or CAF, and can put that string on disk. The Vorbis path sends the three header packets
 * through the Ogg stream first, then feeds the samples in chunks until a page marked as the last
 * one comes out. The CAF path needs no encoder: it writes fixed header fields and then each sample
 * as a clamped 16-bit integer. The two file writers fix the channel count at one and share a
 * helper that throws when the file cannot be opened or written.
 */
#include "tools/audio_files.hpp"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <fstream>
#include <stdexcept>

namespace audio_files {
namespace {

// A page's header and body lie in separate buffers that belong to the stream, so both are copied
// out here before the next call on that stream can reuse them.
void append_page(std::string& out, const ogg_page& page) {
    out.append(reinterpret_cast<const char*>(page.header), page.header_len);
    out.append(reinterpret_cast<const char*>(page.body), page.body_len);
}

// Big-endian fields of the CAF header.
void be(std::string& s, uint64_t v, int bytes) {
    // The highest byte goes first: be(out, 32, 8) appends seven zero bytes and then 0x20.
    for (int i = bytes - 1; i >= 0; --i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

void write_file(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("cannot write " + file.string());
    out << bytes;
    if (!out) throw std::runtime_error("write failed: " + file.string());
}

}  // namespace

std::string ogg_bytes(const std::vector<float>& samples, int channels, int rate, uint32_t serial) {
    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, channels, rate, 0.4f) != 0)
        throw std::runtime_error("vorbis encoder setup failed");
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_comment_add_tag(&vc, "ENCODER", "tavrello asset generator");
    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, static_cast<int>(serial));

    std::string out;
    ogg_packet header, comments, codebooks;
    vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codebooks);
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &comments);
    ogg_stream_packetin(&os, &codebooks);
    // Flushing, rather than waiting for full pages, closes the header pages now, so the first
    // audio packet starts on a fresh page as Ogg Vorbis requires.
    ogg_page page;
    while (ogg_stream_flush(&os, &page) != 0) append_page(out, page);

    constexpr size_t kChunk = 4096;  // frames handed to the encoder at a time
    const size_t frames = samples.size() / channels;
    size_t at = 0;
    bool eos = false;
    while (!eos) {
        const size_t n = std::min(kChunk, frames - at);
        // Writing zero frames tells the encoder that the input has ended. It then marks its last
        // packet, which leads to the page that sets eos below and stops the loop. Empty input
        // comes here on the first pass.
        if (n == 0) {
            vorbis_analysis_wrote(&vd, 0);
        } else {
            float** buffer = vorbis_analysis_buffer(&vd, static_cast<int>(n));
            for (size_t f = 0; f < n; ++f)
                for (int c = 0; c < channels; ++c) buffer[c][f] = samples[(at + f) * channels + c];
            vorbis_analysis_wrote(&vd, static_cast<int>(n));
            at += n;
        }
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&vd, &packet)) {
                ogg_stream_packetin(&os, &packet);
                while (ogg_stream_pageout(&os, &page) != 0) {
                    append_page(out, page);
                    if (ogg_page_eos(&page)) eos = true;
                }
            }
        }
    }
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return out;
}

std::string caf_bytes(const std::vector<float>& samples, int channels, int rate) {
    std::string out = "caff";
    be(out, 1, 2);  // file version
    be(out, 0, 2);  // flags
    // Audio description: sample rate, 'lpcm', little-endian integer flag, bytes a packet,
    // 1 frame a packet, channels, 16 bits.
    out += "desc";
    be(out, 32, 8);
    // The rate is stored as the bits of a 64-bit float: 44100 becomes 0x40E5888000000000.
    be(out, std::bit_cast<uint64_t>(static_cast<double>(rate)), 8);
    out += "lpcm";
    be(out, 2, 4);
    be(out, 2 * channels, 4);
    be(out, 1, 4);
    be(out, channels, 4);
    be(out, 16, 4);
    out += "data";
    // The chunk size counts the 4-byte edit count as well as 2 bytes a sample, so three samples
    // give 10.
    be(out, 4 + samples.size() * 2, 8);
    be(out, 0, 4);  // edit count
    out.reserve(out.size() + samples.size() * 2);
    for (const float s : samples) {
        // Clamping first keeps the result within -32767..32767. For example 0.5 scales to 16383.5,
        // rounds to 16384 (0x4000) and is stored as the bytes 00 40.
        const int v = static_cast<int>(std::lround(std::clamp(s, -1.0f, 1.0f) * 32767.0f));
        out.push_back(static_cast<char>(v & 0xff));
        out.push_back(static_cast<char>((v >> 8) & 0xff));
    }
    return out;
}

void write_ogg(const std::filesystem::path& file, const std::vector<float>& samples, int rate,
               uint32_t serial) {
    write_file(file, ogg_bytes(samples, 1, rate, serial));
}

void write_caf(const std::filesystem::path& file, const std::vector<float>& samples, int rate) {
    write_file(file, caf_bytes(samples, 1, rate));
}

}  // namespace audio_files
