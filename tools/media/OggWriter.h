/*
 * Turns float PCM into a complete Ogg Vorbis stream in memory and synthesises simple decaying
 * tones to feed it. Samples go through the Vorbis analysis, which yields packets; the Ogg stream
 * gathers packets into pages, and the pages are appended to the returned bytes. Tone's mono output
 * fits EncodeOgg with one channel and the same rate. Neither function keeps state between calls or
 * touches a file.
 */
#pragma once
// Ogg Vorbis encoding of float PCM with libvorbisenc, and small synthesised sounds for the
// demo data and the tests. Header-only so tests can use it; link vorbisenc.
#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace oggwriter {

// Interleaved float samples (-1..1) to an Ogg Vorbis file; empty on an encoder failure.
inline std::vector<std::uint8_t> EncodeOgg(const std::vector<float>& interleaved, int channels,
                                           int rate, float quality = 0.4f) {
    std::vector<std::uint8_t> out;
    vorbis_info vi;
    vorbis_info_init(&vi);
    // At this point only vi has been set up, so it is the only thing to clear before returning the
    // empty vector.
    if (vorbis_encode_init_vbr(&vi, channels, rate, quality) != 0) {
        vorbis_info_clear(&vi);
        return out;
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_comment_add_tag(&vc, "ENCODER", "kr2 sound writer");
    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, 0x4B5232);
    auto putPage = [&](const ogg_page& og) {
        out.insert(out.end(), og.header, og.header + og.header_len);
        out.insert(out.end(), og.body, og.body + og.body_len);
    };
    // A decoder needs the identification, comment and setup headers, in this order, before any
    // audio. Flushing afterwards forces out a partly filled page, so the audio begins on a page of
    // its own.
    ogg_packet header, comm, code;
    vorbis_analysis_headerout(&vd, &vc, &header, &comm, &code);
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &comm);
    ogg_stream_packetin(&os, &code);
    ogg_page og;
    while (ogg_stream_flush(&os, &og)) putPage(og);

    // Counts whole frames, one sample per channel; a trailing incomplete frame is left out.
    // channels must not be 0.
    const std::size_t frames = interleaved.size() / static_cast<std::size_t>(channels);
    std::size_t done = 0;
    bool eos = false;
    // Feeds up to 1024 frames a round: 2500 frames go in as 1024, 1024 and 452. The next round has
    // n = 0, and reporting 0 frames tells the encoder that the input has ended, which makes it
    // release the final packets. Leaving out that call would keep the loop from ending.
    while (!eos) {
        const std::size_t n = std::min<std::size_t>(1024, frames - done);
        if (n == 0) {
            vorbis_analysis_wrote(&vd, 0);
        } else {
            float** buf = vorbis_analysis_buffer(&vd, static_cast<int>(n));
            for (std::size_t i = 0; i < n; ++i)
                for (int c = 0; c < channels; ++c)
                    buf[c][i] = interleaved[(done + i) * static_cast<std::size_t>(channels) +
                                            static_cast<std::size_t>(c)];
            vorbis_analysis_wrote(&vd, static_cast<int>(n));
            done += n;
        }
        // A round may give no block or several, since the encoder holds samples back until it has
        // enough for a block.
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet op;
            while (vorbis_bitrate_flushpacket(&vd, &op)) {
                ogg_stream_packetin(&os, &op);
                while (ogg_stream_pageout(&os, &og)) {
                    putPage(og);
                    // Checked after the page is stored, so the last page is part of the output.
                    if (ogg_page_eos(&og))
                        eos = true;
                }
            }
        }
    }
    // Block and analysis state refer to vi, so vi is cleared last.
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return out;
}

// A tone of freq Hz with a short attack and an exponential decay, mono.
inline std::vector<float> Tone(double freq, double seconds, int rate, double decay = 3.0,
                               double amplitude = 0.5) {
    const auto n = static_cast<std::size_t>(seconds * rate);
    std::vector<float> s(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / rate;
        // Rises over the first 1/200 s to avoid a click, then decays: with decay 12 the factor at
        // 0.25 s is exp(-3), about 0.05.
        const double env = std::min(1.0, t * 200.0) * std::exp(-decay * t);
        s[i] = static_cast<float>(amplitude * env * std::sin(2.0 * M_PI * freq * t));
    }
    return s;
}

}  // namespace oggwriter
