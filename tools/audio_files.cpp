#include "tools/audio_files.hpp"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace audio_files {
namespace {

std::ofstream open(const std::filesystem::path& file) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("cannot write " + file.string());
    return out;
}

void put_page(std::ofstream& out, const ogg_page& page) {
    out.write(reinterpret_cast<const char*>(page.header), page.header_len);
    out.write(reinterpret_cast<const char*>(page.body), page.body_len);
}

// Big-endian fields of the CAF header.
void be(std::string& s, uint64_t v, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

}  // namespace

void write_ogg(const std::filesystem::path& file, const std::vector<float>& samples, int rate,
               uint32_t serial) {
    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, 1, rate, 0.4f) != 0)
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

    std::ofstream out = open(file);
    ogg_packet header, comments, codebooks;
    vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codebooks);
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &comments);
    ogg_stream_packetin(&os, &codebooks);
    ogg_page page;
    while (ogg_stream_flush(&os, &page) != 0) put_page(out, page);

    constexpr size_t kChunk = 4096;
    size_t at = 0;
    bool eos = false;
    while (!eos) {
        const size_t n = std::min(kChunk, samples.size() - at);
        if (n == 0) {
            vorbis_analysis_wrote(&vd, 0);
        } else {
            float** buffer = vorbis_analysis_buffer(&vd, static_cast<int>(n));
            std::memcpy(buffer[0], samples.data() + at, n * sizeof(float));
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
                    put_page(out, page);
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
    if (!out) throw std::runtime_error("write failed: " + file.string());
}

void write_caf(const std::filesystem::path& file, const std::vector<float>& samples, int rate) {
    std::string h = "caff";
    be(h, 1, 2);  // file version
    be(h, 0, 2);  // flags
    // Audio description: sample rate, 'lpcm', little-endian integer flag, 2 bytes a packet,
    // 1 frame a packet, 1 channel, 16 bits.
    h += "desc";
    be(h, 32, 8);
    be(h, std::bit_cast<uint64_t>(static_cast<double>(rate)), 8);
    h += "lpcm";
    be(h, 2, 4);
    be(h, 2, 4);
    be(h, 1, 4);
    be(h, 1, 4);
    be(h, 16, 4);
    h += "data";
    be(h, 4 + samples.size() * 2, 8);
    be(h, 0, 4);  // edit count
    std::string pcm;
    pcm.reserve(samples.size() * 2);
    for (const float s : samples) {
        const int v = static_cast<int>(std::lround(std::clamp(s, -1.0f, 1.0f) * 32767.0f));
        pcm.push_back(static_cast<char>(v & 0xff));
        pcm.push_back(static_cast<char>((v >> 8) & 0xff));
    }
    std::ofstream out = open(file);
    out << h << pcm;
    if (!out) throw std::runtime_error("write failed: " + file.string());
}

}  // namespace audio_files
