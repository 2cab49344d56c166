#include "support/sound_files.hpp"

#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <vector>

namespace test_support {

namespace {

constexpr int kRate = 44100;

void put_be(std::string& out, uint64_t v, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) out += static_cast<char>((v >> (8 * i)) & 0xff);
}

float tone(int frame) {
    return 0.5f * std::sin(2.0 * M_PI * 440.0 * frame / kRate);
}

void append_pages(ogg_stream_state& stream, std::string& out, bool flush) {
    ogg_page page;
    while (flush ? ogg_stream_flush(&stream, &page) : ogg_stream_pageout(&stream, &page)) {
        out.append(reinterpret_cast<char*>(page.header), page.header_len);
        out.append(reinterpret_cast<char*>(page.body), page.body_len);
    }
}

}  // namespace

std::string caf_tone(int frames, int channels) {
    std::string out = "caff";
    put_be(out, 1, 2);  // version
    put_be(out, 0, 2);  // flags
    out += "desc";
    put_be(out, 32, 8);
    double rate = kRate;
    uint64_t rate_bits;
    std::memcpy(&rate_bits, &rate, sizeof rate);
    put_be(out, rate_bits, 8);
    out += "lpcm";
    put_be(out, 2, 4);  // little-endian integers
    put_be(out, 2 * channels, 4);
    put_be(out, 1, 4);
    put_be(out, channels, 4);
    put_be(out, 16, 4);
    out += "data";
    put_be(out, 4 + 2ull * channels * frames, 8);
    put_be(out, 0, 4);  // edit count
    for (int f = 0; f < frames; ++f) {
        auto s = static_cast<int16_t>(tone(f) * 32767);
        for (int c = 0; c < channels; ++c) {
            out += static_cast<char>(s & 0xff);
            out += static_cast<char>((s >> 8) & 0xff);
        }
    }
    return out;
}

std::string ogg_tone(int frames, int channels) {
    vorbis_info info;
    vorbis_info_init(&info);
    vorbis_encode_init_vbr(&info, channels, kRate, 0.3f);
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block block;
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 1);
    std::string out;
    ogg_packet header, header_comment, header_code;
    vorbis_analysis_headerout(&dsp, &comment, &header, &header_comment, &header_code);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &header_comment);
    ogg_stream_packetin(&stream, &header_code);
    append_pages(stream, out, true);
    for (int done = 0;;) {
        int n = std::min(1024, frames - done);
        if (n > 0) {
            float** buffer = vorbis_analysis_buffer(&dsp, n);
            for (int f = 0; f < n; ++f)
                for (int c = 0; c < channels; ++c) buffer[c][f] = tone(done + f);
            done += n;
        }
        vorbis_analysis_wrote(&dsp, n > 0 ? n : 0);
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
                ogg_stream_packetin(&stream, &packet);
                append_pages(stream, out, false);
            }
        }
        if (n <= 0) break;
    }
    append_pages(stream, out, true);
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}

bool write_file(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    return static_cast<bool>(out);
}

}  // namespace test_support
