// Stem mixing through an FFmpeg filter graph: abuffer per stem -> aresample -> amix -> alimiter ->
// aformat -> abuffersink, encoded with libvorbis into memory.
#include "kit/audio_mix.h"

#include <algorithm>
#include <cstring>
#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

#include "kit/media_decode.h"

namespace {

// The rate every stem is resampled to and the encoder runs at.
constexpr int kMixRate = 44100;
// The most stereo frames pushed for one stem in one round.
constexpr int kPushFrames = 4096;

// Owns every FFmpeg object of one mix and frees them on every path.
struct MixSession {
    AVFilterGraph* graph = nullptr;
    std::vector<AVFilterContext*> sources;
    AVFilterContext* sink = nullptr;
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVStream* stream = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    // Tracks whether the in-memory output buffer is still open, so the destructor closes and frees
    // it only when KitMixAudioFiles has not already taken its bytes.
    bool bufferOpen = false;
    // Frees packet, frame and codec, then closes the memory buffer before freeing the output
    // context, then frees the graph, which also frees every filter in it, sources and sink
    // included.
    ~MixSession() {
        av_packet_free(&packet);
        av_frame_free(&frame);
        avcodec_free_context(&codec);
        if (format) {
            if (bufferOpen) {
                uint8_t* data = nullptr;
                avio_close_dyn_buf(format->pb, &data);
                av_free(data);
            }
            avformat_free_context(format);
        }
        avfilter_graph_free(&graph);
    }
};

// Builds one abuffer source per stem, named in0, in1 and so on, each declared as s16 stereo at the
// stem's own rate to match the two-channel interleaved copy in KitMixAudioFiles. For two stems the
// text reads "[in0]aresample=44100[r0];[in1]aresample=44100[r1];[r0][r1]amix=inputs=2:..." and
// ends in [out]. With normalize=0, amix sums the inputs without scaling them down, the limiter
// holds the peaks, and aformat delivers planar float stereo at 44.1 kHz for the Vorbis encoder.
bool BuildGraph(MixSession& s, const std::vector<kitint::SoundPcm>& pcm, std::string& error) {
    s.graph = avfilter_graph_alloc();
    if (!s.graph) return false;
    std::string description;
    AVFilterInOut* outputs = nullptr;
    for (size_t i = 0; i < pcm.size(); ++i) {
        const std::string name = "in" + std::to_string(i);
        const std::string args = "sample_rate=" + std::to_string(pcm[i].sampleRate) +
                                 ":sample_fmt=s16:channel_layout=stereo:time_base=1/" +
                                 std::to_string(pcm[i].sampleRate);
        AVFilterContext* source = nullptr;
        if (avfilter_graph_create_filter(&source, avfilter_get_by_name("abuffer"), name.c_str(), args.c_str(), nullptr,
                                         s.graph) < 0) {
            error = "cannot make the mixer's input";
            avfilter_inout_free(&outputs);
            return false;
        }
        s.sources.push_back(source);
        AVFilterInOut* out = avfilter_inout_alloc();
        out->name = av_strdup(name.c_str());
        out->filter_ctx = source;
        out->pad_idx = 0;
        // Prepending leaves the list in reverse order; the parser joins the open labels by name,
        // so the order does not matter.
        out->next = outputs;
        outputs = out;
        description += "[" + name + "]aresample=" + std::to_string(kMixRate) + "[r" + std::to_string(i) + "];";
    }
    for (size_t i = 0; i < pcm.size(); ++i) description += "[r" + std::to_string(i) + "]";
    description += "amix=inputs=" + std::to_string(pcm.size()) +
                   ":duration=longest:normalize=0,alimiter=limit=0.89:level=0:attack=5:release=50:latency=1,"
                   "aformat=sample_fmts=fltp:sample_rates=44100:channel_layouts=stereo[out]";
    if (avfilter_graph_create_filter(&s.sink, avfilter_get_by_name("abuffersink"), "out", nullptr, nullptr, s.graph) <
        0) {
        avfilter_inout_free(&outputs);
        error = "cannot make the mixer's output";
        return false;
    }
    // The description's open [out] label is joined to the sink through this one-entry list.
    AVFilterInOut* inputs = avfilter_inout_alloc();
    inputs->name = av_strdup("out");
    inputs->filter_ctx = s.sink;
    inputs->pad_idx = 0;
    inputs->next = nullptr;
    const int parsed = avfilter_graph_parse_ptr(s.graph, description.c_str(), &inputs, &outputs, nullptr);
    // Both lists are freed after parsing whether or not it succeeded, releasing whatever the
    // parser left in them.
    avfilter_inout_free(&inputs);
    avfilter_inout_free(&outputs);
    // Configuring negotiates formats and rates across all the filters; a failure in either step
    // ends the mix.
    if (parsed < 0 || avfilter_graph_config(s.graph, nullptr) < 0) {
        error = "cannot set up the mixing filters";
        return false;
    }
    return true;
}

// Prefers libvorbis and falls back to any Vorbis encoder; FFmpeg's built-in Vorbis encoder is
// marked experimental, which is why the compliance level below is lowered.
bool OpenEncoder(MixSession& s, std::string& error) {
    const AVCodec* encoder = avcodec_find_encoder_by_name("libvorbis");
    if (!encoder) encoder = avcodec_find_encoder(AV_CODEC_ID_VORBIS);
    if (!encoder) {
        error = "no Vorbis encoder in this FFmpeg";
        return false;
    }
    // An Ogg muxer with no file name; its output goes to the memory buffer opened next.
    if (avformat_alloc_output_context2(&s.format, nullptr, "ogg", nullptr) < 0 || !s.format) return false;
    if (avio_open_dyn_buf(&s.format->pb) < 0) return false;
    // Set as soon as the buffer opens, so the destructor frees it if any later step fails.
    s.bufferOpen = true;
    s.stream = avformat_new_stream(s.format, nullptr);
    s.codec = avcodec_alloc_context3(encoder);
    if (!s.stream || !s.codec) return false;
    s.codec->sample_rate = kMixRate;
    s.codec->sample_fmt = AV_SAMPLE_FMT_FLTP;
    av_channel_layout_default(&s.codec->ch_layout, 2);
    s.codec->time_base = AVRational{1, kMixRate};
    s.codec->flags |= AV_CODEC_FLAG_QSCALE;
    // Quality-based variable bit rate: the QSCALE flag with global_quality 5 x FF_QP2LAMBDA asks
    // the encoder for quality 5.
    s.codec->global_quality = 5 * FF_QP2LAMBDA;
    s.codec->strict_std_compliance = FF_COMPLIANCE_EXPERIMENTAL;
    if (s.format->oformat->flags & AVFMT_GLOBALHEADER) s.codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(s.codec, encoder, nullptr) < 0) {
        error = "cannot open the Vorbis encoder";
        return false;
    }
    if (avcodec_parameters_from_context(s.stream->codecpar, s.codec) < 0) return false;
    s.stream->time_base = s.codec->time_base;
    if (avformat_write_header(s.format, nullptr) < 0) return false;
    // When the encoder reports a fixed frame size, the sink hands out frames of exactly that many
    // samples; this needs the sink that BuildGraph made, so BuildGraph must run first.
    if (s.codec->frame_size > 0) av_buffersink_set_frame_size(s.sink, static_cast<unsigned>(s.codec->frame_size));
    s.frame = av_frame_alloc();
    s.packet = av_packet_alloc();
    return s.frame && s.packet;
}

// A null frame puts the encoder into flush mode, and the loop then writes every remaining packet
// until EOF; EAGAIN means it needs more input. Packets are rescaled from the codec's 1/44100 time
// base to the stream's, which the muxer may have changed when it wrote the header.
bool EncodeFrame(MixSession& s, AVFrame* frame) {
    if (avcodec_send_frame(s.codec, frame) < 0) return false;
    for (;;) {
        const int r = avcodec_receive_packet(s.codec, s.packet);
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
        if (r < 0) return false;
        av_packet_rescale_ts(s.packet, s.codec->time_base, s.stream->time_base);
        s.packet->stream_index = s.stream->index;
        if (av_interleaved_write_frame(s.format, s.packet) < 0) return false;
    }
}

// Takes every frame the graph has ready and encodes it.
bool DrainSink(MixSession& s, int64_t& pts) {
    for (;;) {
        const int r = av_buffersink_get_frame(s.sink, s.frame);
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
        if (r < 0) return false;
        // Output timestamps count samples at 44.1 kHz from zero, each frame following the last;
        // frames of 64 samples get pts 0, 64, 128 and so on.
        s.frame->pts = pts;
        pts += s.frame->nb_samples;
        const bool ok = EncodeFrame(s, s.frame);
        av_frame_unref(s.frame);
        if (!ok) return false;
    }
}

}  // namespace

bool KitMixAudioFiles(const std::vector<std::string>& inputs, std::string& oggBytes, std::string& error,
                      std::vector<std::string>* skipped) {
    oggBytes.clear();
    std::vector<kitint::SoundPcm> pcm;
    for (const std::string& path : inputs) {
        kitint::SoundPcm sound;
        // A stem is kept only if it decodes, has at least one frame and has a positive rate; every
        // other path goes to skipped when the caller passed a list.
        if (kitint::DecodeSoundFile(path, sound) && sound.Frames() > 0 && sound.sampleRate > 0) pcm.push_back(std::move(sound));
        else if (skipped) skipped->push_back(path);
    }
    if (pcm.empty()) {
        error = "no audio file could be decoded";
        return false;
    }
    MixSession s;
    // A failing step may already have set error; only when it did not is the general reason used.
    if (!BuildGraph(s, pcm, error) || !OpenEncoder(s, error)) {
        if (error.empty()) error = "cannot set up the mix";
        return false;
    }
    // Every stem a block at a time, round by round, so the mixer never waits on one stem.
    std::vector<int64_t> positions(pcm.size(), 0);
    int64_t pts = 0;
    // pending stays true while any stem pushed a block this round. After the last blocks, one more
    // round sends each finished stem its end of stream (a null frame) and marks it -1, and no
    // block is pushed, so the loop ends.
    bool pending = true;
    while (pending) {
        pending = false;
        for (size_t i = 0; i < pcm.size(); ++i) {
            // -1 marks a stem whose end of stream has already been sent.
            if (positions[i] < 0) continue;
            const int64_t left = pcm[i].Frames() - positions[i];
            if (left <= 0) {
                if (av_buffersrc_add_frame_flags(s.sources[i], nullptr, 0) < 0) {
                    error = "the mixer refused the end of a stem";
                    return false;
                }
                positions[i] = -1;
                continue;
            }
            pending = true;
            // A stem of 10000 frames goes in as blocks of 4096, 4096 and 1808.
            const int n = static_cast<int>(std::min<int64_t>(left, kPushFrames));
            AVFrame* in = av_frame_alloc();
            in->nb_samples = n;
            in->format = AV_SAMPLE_FMT_S16;
            in->sample_rate = pcm[i].sampleRate;
            av_channel_layout_default(&in->ch_layout, 2);
            // The timestamp is in the stem's own samples, matching the 1/rate time base declared
            // for its abuffer.
            in->pts = positions[i];
            bool ok = av_frame_get_buffer(in, 0) >= 0;
            if (ok) {
                // Packed s16 stereo has one plane; n frames are 2n samples copied from offset
                // positions x 2.
                std::memcpy(in->data[0], pcm[i].samples.data() + positions[i] * 2, sizeof(int16_t) * 2 * n);
                ok = av_buffersrc_add_frame_flags(s.sources[i], in, 0) >= 0;
            }
            // Without the keep-reference flag the source takes the frame's data references, so
            // only the empty frame is left to free here, on success or failure.
            av_frame_free(&in);
            if (!ok) {
                error = "the mixer refused a block of sound";
                return false;
            }
            positions[i] += n;
        }
        // Draining after every round keeps mixed output from piling up inside the graph.
        if (!DrainSink(s, pts)) {
            error = "encoding the mix failed";
            return false;
        }
    }
    // After every stem has ended, a last drain takes the graph's remaining output, a null frame
    // flushes the encoder, and the trailer closes the Ogg stream.
    if (!DrainSink(s, pts) || !EncodeFrame(s, nullptr) || av_write_trailer(s.format) != 0) {
        error = "encoding the mix failed";
        return false;
    }
    uint8_t* data = nullptr;
    // Closing hands over the buffer and its size; pb is then cleared and bufferOpen set false, so
    // the destructor does not close it a second time.
    const int size = avio_close_dyn_buf(s.format->pb, &data);
    s.bufferOpen = false;
    s.format->pb = nullptr;
    if (size > 0 && data) oggBytes.assign(reinterpret_cast<const char*>(data), static_cast<size_t>(size));
    av_free(data);
    if (oggBytes.empty()) {
        error = "the mix came out empty";
        return false;
    }
    return true;
}

bool KitIsReadableMovie(const std::string& path) {
    kitint::MovieDecoder decoder;
    if (!decoder.Open(path)) return false;
    // Two positions are tried, and a frame at either one is enough.
    return decoder.FrameAt(0) != nullptr || decoder.FrameAt(1000) != nullptr;
}
