// FFmpeg decoding for the kit: whole sound files to stereo s16 PCM, movie files frame by frame to
// 32-bit pixels. Knows nothing of handles, clocks or the sound device.
#include "kit/media_decode.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <string_view>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include "kit/files.h"

namespace kitint {

namespace {

struct FormatCloser {
    void operator()(AVFormatContext* f) const { avformat_close_input(&f); }
};
struct CodecCloser {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameFreer {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketFreer {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct SwrFreer {
    void operator()(SwrContext* s) const { swr_free(&s); }
};
struct SwsFreer {
    void operator()(SwsContext* s) const { sws_freeContext(s); }
};
using FormatPtr = std::unique_ptr<AVFormatContext, FormatCloser>;
using CodecPtr = std::unique_ptr<AVCodecContext, CodecCloser>;
using FramePtr = std::unique_ptr<AVFrame, FrameFreer>;
using PacketPtr = std::unique_ptr<AVPacket, PacketFreer>;
using SwrPtr = std::unique_ptr<SwrContext, SwrFreer>;
using SwsPtr = std::unique_ptr<SwsContext, SwsFreer>;

// The decoders song folders need: their sounds (Vorbis, Opus, MP3, WAV's PCM and ADPCM) and movies
// (MPEG-1/2/4, H.264, HEVC, VP8/9, AV1, Theora, Motion JPEG, raw frames); "pcm_*" is added by name.
// Both the codecs' names and the names of FFmpeg's decoders for them (mp3float, libdav1d, ...),
// since the demuxer's probe checks decoders by their own names.
constexpr const char* kCodecWhitelist =
    "vorbis,libvorbis,opus,libopus,mp3,mp3float,mp2,mp2float,mp1,mp1float,flac,adpcm_ms,adpcm_ima_wav,pcm_s16le,"
    "pcm_u8,pcm_s24le,pcm_s32le,pcm_f32le,pcm_f64le,pcm_alaw,pcm_mulaw,mpeg1video,mpeg2video,mpeg4,msmpeg4v2,"
    "msmpeg4v3,msmpeg4,h263,h264,hevc,vp8,vp9,libvpx,libvpx-vp9,av1,libdav1d,libaom-av1,theora,mjpeg,rawvideo";

FormatPtr OpenFormat(const std::string& path) {
    AVFormatContext* raw = nullptr;
    const std::string resolved = ResolvePath(path);
    // FFmpeg opens the file itself and would wait for ever on a FIFO: only plain files go to it.
    if (!IsPlainFileForReading(resolved)) return nullptr;
    // Only the containers the game plays, read from that one file: playlist and concatenation
    // demuxers would open further files (or URLs) named inside a song pack's file. Raw YUV4MPEG
    // names no other file; the kit's own tests make their movies in it.
    AVDictionary* options = nullptr;
    av_dict_set(&options, "format_whitelist",
                "wav,mp3,ogg,mpeg,mpegvideo,mpegts,avi,mov,mp4,matroska,webm,yuv4mpegpipe", 0);
    av_dict_set(&options, "codec_whitelist", kCodecWhitelist, 0);
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    const int opened = avformat_open_input(&raw, resolved.c_str(), nullptr, &options);
    av_dict_free(&options);
    if (opened < 0) return nullptr;
    FormatPtr format(raw);
    // The frames decoded while probing are held to the kit's size cap too.
    std::vector<AVDictionary*> streamOptions(format->nb_streams, nullptr);
    for (AVDictionary*& o : streamOptions) av_dict_set_int(&o, "max_pixels", kMaxDecodedPixels, 0);
    const int found =
        avformat_find_stream_info(format.get(), streamOptions.empty() ? nullptr : streamOptions.data());
    for (AVDictionary*& o : streamOptions) av_dict_free(&o);
    if (found < 0) return nullptr;
    return format;
}

bool IsWhitelistedCodec(AVCodecID id) {
    const std::string name = avcodec_get_name(id);
    if (name.rfind("pcm_", 0) == 0) return true;
    std::string_view list = kCodecWhitelist;
    while (!list.empty()) {
        const size_t comma = list.find(',');
        if (list.substr(0, comma) == name) return true;
        if (comma == std::string_view::npos) break;
        list.remove_prefix(comma + 1);
    }
    return false;
}

CodecPtr OpenDecoder(const AVStream* stream) {
    // Only the codecs song folders carry: the decoders of rarer formats are a larger attack surface.
    if (!IsWhitelistedCodec(stream->codecpar->codec_id)) return nullptr;
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (codec == nullptr) return nullptr;
    CodecPtr context(avcodec_alloc_context3(codec));
    if (!context || avcodec_parameters_to_context(context.get(), stream->codecpar) < 0) return nullptr;
    context->pkt_timebase = stream->time_base;
    // A frame larger than this is refused by the decoder before its buffer is allocated.
    context->max_pixels = kMaxDecodedPixels;
    if (avcodec_open2(context.get(), codec, nullptr) < 0) return nullptr;
    return context;
}

// How many output frames a conversion may add (the caller's caps); returns at most `wanted`.
using FrameGrant = std::function<int64_t(int64_t wanted)>;

// Converts one decoded audio frame (or the resampler's tail when frame is null) and appends it.
// The output buffer grows only by what grant allows; the resampler keeps the rest of its input.
bool AppendConverted(SwrContext* swr, const AVFrame* frame, std::vector<int16_t>& samples,
                     const FrameGrant& grant = {}) {
    const int inCount = frame != nullptr ? frame->nb_samples : 0;
    int outCapacity = swr_get_out_samples(swr, inCount);
    if (outCapacity > 0 && grant) outCapacity = static_cast<int>(grant(outCapacity));
    if (outCapacity <= 0) return true;
    const size_t oldSize = samples.size();
    samples.resize(oldSize + static_cast<size_t>(outCapacity) * 2);
    uint8_t* out = reinterpret_cast<uint8_t*>(samples.data() + oldSize);
    const uint8_t** in = frame != nullptr ? const_cast<const uint8_t**>(frame->extended_data) : nullptr;
    const int written = swr_convert(swr, &out, outCapacity, in, inCount);
    if (written < 0) {
        samples.resize(oldSize);
        return false;
    }
    samples.resize(oldSize + static_cast<size_t>(written) * 2);
    return true;
}

// Turns decoded frames into stereo s16 at one output rate. The resampler is set up from the first
// frame and again whenever the frames change format, layout or rate (the output rate stays).
class StereoConverter {
public:
    explicit StereoConverter(int outRate) : outRate_(outRate) {}
    ~StereoConverter() { av_channel_layout_uninit(&inLayout_); }
    StereoConverter(const StereoConverter&) = delete;
    StereoConverter& operator=(const StereoConverter&) = delete;

    explicit StereoConverter(int outRate, FrameGrant grant, int32_t minInRate, int32_t maxInRate)
        : outRate_(outRate), grant_(std::move(grant)), minInRate_(minInRate), maxInRate_(maxInRate) {}

    void Append(const AVFrame* frame, std::vector<int16_t>& samples) {
        if (!Matches(frame)) {
            Finish(samples);
            if (!Setup(frame)) return;
        }
        AppendConverted(swr_.get(), frame, samples, grant_);
    }
    void Finish(std::vector<int16_t>& samples) {
        if (swr_) AppendConverted(swr_.get(), nullptr, samples, grant_);
        swr_.reset();
    }

private:
    bool Matches(const AVFrame* frame) const {
        return swr_ && frame->format == inFormat_ && frame->sample_rate == inRate_ &&
               av_channel_layout_compare(&frame->ch_layout, &inLayout_) == 0;
    }
    bool Setup(const AVFrame* frame) {
        av_channel_layout_uninit(&inLayout_);
        inFormat_ = frame->format;
        inRate_ = frame->sample_rate > 0 ? frame->sample_rate : outRate_;
        if (inRate_ < minInRate_ || inRate_ > maxInRate_) return false;
        if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || frame->ch_layout.nb_channels <= 0) {
            av_channel_layout_default(&inLayout_, std::max(1, frame->ch_layout.nb_channels));
        } else {
            av_channel_layout_copy(&inLayout_, &frame->ch_layout);
        }
        AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
        SwrContext* raw = nullptr;
        const int made = swr_alloc_set_opts2(&raw, &stereo, AV_SAMPLE_FMT_S16, outRate_, &inLayout_,
                                             static_cast<AVSampleFormat>(inFormat_), inRate_, 0, nullptr);
        swr_.reset(raw);
        if (made < 0 || swr_init(swr_.get()) < 0) {
            swr_.reset();
            return false;
        }
        return true;
    }

    const int outRate_;
    const FrameGrant grant_;
    const int32_t minInRate_ = 1;
    const int32_t maxInRate_ = INT32_MAX;
    SwrPtr swr_;
    int inFormat_ = -1;
    int inRate_ = 0;
    AVChannelLayout inLayout_{};
};

}  // namespace

bool DecodeSoundFileInChunks(const std::string& path, const SoundChunkSink& sink) {
    FormatPtr format = OpenFormat(path);
    if (!format) return false;
    const int streamIndex = av_find_best_stream(format.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (streamIndex < 0) return false;
    const AVStream* stream = format->streams[streamIndex];
    CodecPtr codec = OpenDecoder(stream);
    if (!codec || codec->sample_rate <= 0) return false;

    const int rate = codec->sample_rate;
    // The announced length and rate are the file's word only: the estimate never passes the cap,
    // nor 64 frames per byte of the file (more than any lossy coding at its lowest rate gives).
    int64_t expectedFrames = 0;
    if (format->duration > 0 && format->duration < int64_t{3600} * AV_TIME_BASE) {
        const double seconds = static_cast<double>(format->duration) / AV_TIME_BASE;
        double frames = std::min(seconds * rate * 1.02 + rate, static_cast<double>(kMaxDecodedSoundFrames));
        const int64_t fileBytes = format->pb != nullptr ? avio_size(format->pb) : -1;
        if (fileBytes > 0) frames = std::min(frames, static_cast<double>(fileBytes) * 64);
        expectedFrames = static_cast<int64_t>(frames);
    }
    if (!sink.begin(rate, expectedFrames)) return false;

    PacketPtr packet(av_packet_alloc());
    FramePtr frame(av_frame_alloc());
    StereoConverter converter(rate);
    std::vector<int16_t> chunk;
    int64_t framesSoFar = 0;
    bool going = true;
    // Hands on what was decoded, never past the cap; false once the sink wants no more.
    auto handOn = [&]() {
        if (chunk.empty()) return;
        const int64_t room = (kMaxDecodedSoundFrames - framesSoFar) * 2;
        if (static_cast<int64_t>(chunk.size()) > room) chunk.resize(static_cast<size_t>(std::max<int64_t>(room, 0)));
        framesSoFar += static_cast<int64_t>(chunk.size() / 2);
        if (!chunk.empty() && !sink.chunk(chunk)) going = false;
        chunk.clear();
        if (framesSoFar >= kMaxDecodedSoundFrames) going = false;
    };
    auto drain = [&]() {
        while (avcodec_receive_frame(codec.get(), frame.get()) == 0) {
            converter.Append(frame.get(), chunk);
            av_frame_unref(frame.get());
        }
        if (chunk.size() >= kSoundChunkSamples) handOn();
    };
    while (going && av_read_frame(format.get(), packet.get()) >= 0) {
        if (packet->stream_index == streamIndex) {
            // A damaged packet is refused by the decoder and skipped; the rest of the file still plays.
            avcodec_send_packet(codec.get(), packet.get());
            drain();
        }
        av_packet_unref(packet.get());
    }
    if (!going) return framesSoFar > 0;
    avcodec_send_packet(codec.get(), nullptr);
    drain();
    converter.Finish(chunk);
    handOn();
    return framesSoFar > 0;
}

bool DecodeSoundFile(const std::string& path, SoundPcm& out) {
    out = SoundPcm{};
    std::vector<int16_t> samples;
    int32_t rate = 0;
    SoundChunkSink sink;
    sink.begin = [&](int32_t sampleRate, int64_t expectedFrames) {
        rate = sampleRate;
        // Reserved from the announced length so a long song is not copied while it grows.
        if (expectedFrames > 0) samples.reserve(static_cast<size_t>(expectedFrames) * 2);
        return true;
    };
    sink.chunk = [&](const std::vector<int16_t>& chunk) {
        samples.insert(samples.end(), chunk.begin(), chunk.end());
        return true;
    };
    if (!DecodeSoundFileInChunks(path, sink) || samples.empty()) return false;
    if (samples.capacity() > samples.size() + samples.size() / 8) samples.shrink_to_fit();
    out.sampleRate = rate;
    out.samples = std::move(samples);
    return true;
}

std::string DecodeSoundStem(const std::string& path, const StemDecodeLimits& limits, std::vector<int16_t>& samples) {
    samples.clear();
    FormatPtr format = OpenFormat(path);
    if (!format) return "cannot be read";
    const int streamIndex = av_find_best_stream(format.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (streamIndex < 0) return "no sound";
    const AVStream* stream = format->streams[streamIndex];
    const int declaredRate = stream->codecpar->sample_rate;
    if (declaredRate < kMinStemRate || declaredRate > kMaxStemRate)
        return "sample rate " + std::to_string(declaredRate) + " Hz";
    CodecPtr codec = OpenDecoder(stream);
    if (!codec) return "no decoder";

    // Each growth is taken from the stem's own length cap and the song's shared budget first.
    int64_t frames = 0;
    bool capped = false;
    const FrameGrant grant = [&](int64_t wanted) -> int64_t {
        int64_t allowed = std::min(wanted, limits.maxFrames - frames);
        if (limits.budgetFrames != nullptr && allowed > 0) {
            int64_t left = limits.budgetFrames->load();
            do {
                allowed = std::min(allowed, std::max<int64_t>(left, 0));
            } while (allowed > 0 && !limits.budgetFrames->compare_exchange_weak(left, left - allowed));
        }
        allowed = std::max<int64_t>(allowed, 0);
        if (allowed < wanted) capped = true;
        frames += allowed;
        return allowed;
    };
    PacketPtr packet(av_packet_alloc());
    FramePtr frame(av_frame_alloc());
    StereoConverter converter(limits.outRate, grant, kMinStemRate, kMaxStemRate);
    auto drain = [&]() {
        while (avcodec_receive_frame(codec.get(), frame.get()) == 0) {
            if (!capped) converter.Append(frame.get(), samples);
            av_frame_unref(frame.get());
        }
    };
    auto cancelled = [&] { return limits.cancel != nullptr && limits.cancel->load(std::memory_order_relaxed); };
    while (!capped && !cancelled() && av_read_frame(format.get(), packet.get()) >= 0) {
        if (packet->stream_index == streamIndex) {
            avcodec_send_packet(codec.get(), packet.get());
            drain();
        }
        av_packet_unref(packet.get());
    }
    if (cancelled()) {
        samples.clear();
        samples.shrink_to_fit();
        return "cancelled";
    }
    if (!capped) {
        avcodec_send_packet(codec.get(), nullptr);
        drain();
        converter.Finish(samples);
    }
    if (samples.empty()) return "no sound";
    return "";
}

// ---- Movies ----

struct MovieDecoder::State {
    std::string path;
    FormatPtr format;
    CodecPtr codec;
    int streamIndex = -1;
    AVRational timeBase{1, 1};
    int64_t startPts = 0;          // stream time of the movie's 0 ms
    int64_t frameDurationMs = 40;  // from the frame rate; used when a frame carries no duration
    PacketPtr packet;
    FramePtr current;              // the frame on screen
    FramePtr next;                 // decoded ahead, not yet due
    bool haveCurrent = false;
    bool haveNext = false;
    int64_t currentMs = 0;
    int64_t nextMs = 0;
    bool demuxEnd = false;         // no more packets
    bool decodeEnd = false;        // decoder drained too
    bool pixelsStale = true;
    SwsPtr sws;
    std::vector<uint32_t> pixels;
    int64_t decodedFrames = 0;

    int64_t FrameMs(const AVFrame* frame, int64_t previousMs) const {
        const int64_t ts = frame->best_effort_timestamp;
        if (ts == AV_NOPTS_VALUE) return previousMs + frameDurationMs;
        return av_rescale_q(ts - startPts, timeBase, AVRational{1, 1000});
    }

    // Decodes the next frame into `next`. False at the end of the stream.
    bool DecodeNext(int64_t previousMs) {
        while (!decodeEnd) {
            const int got = avcodec_receive_frame(codec.get(), next.get());
            if (got == 0) {
                ++decodedFrames;
                nextMs = FrameMs(next.get(), previousMs);
                haveNext = true;
                return true;
            }
            if (got == AVERROR_EOF) {
                decodeEnd = true;
                break;
            }
            if (demuxEnd) {
                avcodec_send_packet(codec.get(), nullptr);
                continue;
            }
            if (av_read_frame(format.get(), packet.get()) < 0) {
                demuxEnd = true;
                continue;
            }
            if (packet->stream_index == streamIndex) avcodec_send_packet(codec.get(), packet.get());
            av_packet_unref(packet.get());
        }
        return false;
    }

    void Promote() {
        av_frame_unref(current.get());
        av_frame_move_ref(current.get(), next.get());
        currentMs = nextMs;
        haveCurrent = true;
        haveNext = false;
        pixelsStale = true;
    }

    void Reset() {
        av_frame_unref(current.get());
        av_frame_unref(next.get());
        haveCurrent = haveNext = false;
        demuxEnd = decodeEnd = false;
        pixelsStale = true;
    }

    // Puts the decoder just before ms (at a key frame at or before it). Reopens the file when the
    // demuxer cannot seek.
    void SeekBefore(int64_t ms) {
        Reset();
        const int64_t target = startPts + av_rescale_q(std::max<int64_t>(ms, 0), AVRational{1, 1000}, timeBase);
        if (av_seek_frame(format.get(), streamIndex, target, AVSEEK_FLAG_BACKWARD) >= 0) {
            avcodec_flush_buffers(codec.get());
            return;
        }
        OpenFile();
    }

    bool OpenFile() {
        Reset();
        codec.reset();
        format = OpenFormat(path);
        if (!format) return false;
        streamIndex = av_find_best_stream(format.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        if (streamIndex < 0) return false;
        const AVStream* stream = format->streams[streamIndex];
        codec = OpenDecoder(stream);
        if (!codec || !IsDecodableSize(codec->width, codec->height)) return false;
        timeBase = stream->time_base;
        startPts = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
        const AVRational rate = av_guess_frame_rate(format.get(), const_cast<AVStream*>(stream), nullptr);
        if (rate.num > 0 && rate.den > 0) frameDurationMs = std::max<int64_t>(1, av_rescale(1000, rate.den, rate.num));
        return true;
    }

    static constexpr size_t kConverterSlackPixels = 64;

    void ConvertCurrent() {
        const int width = codec->width;
        const int height = codec->height;
        sws.reset(sws_getCachedContext(sws.release(), current->width, current->height,
                                       static_cast<AVPixelFormat>(current->format), width, height, AV_PIX_FMT_RGB32,
                                       SWS_BILINEAR, nullptr, nullptr, nullptr));
        if (!sws) return;
        // The converter writes up to 15 pixels past the last row for some widths (odd ones, and
        // any not a multiple of 16); the slack keeps those writes inside the buffer.
        pixels.resize(static_cast<size_t>(width) * height + kConverterSlackPixels);
        uint8_t* dst[4] = {reinterpret_cast<uint8_t*>(pixels.data()), nullptr, nullptr, nullptr};
        const int dstStride[4] = {width * 4, 0, 0, 0};
        sws_scale(sws.get(), current->data, current->linesize, 0, current->height, dst, dstStride);
        for (uint32_t& p : pixels) p |= 0xFF000000u;
        pixelsStale = false;
    }
};

MovieDecoder::MovieDecoder() : state_(std::make_unique<State>()) {
    state_->packet.reset(av_packet_alloc());
    state_->current.reset(av_frame_alloc());
    state_->next.reset(av_frame_alloc());
}

MovieDecoder::~MovieDecoder() = default;

bool MovieDecoder::Open(const std::string& path) {
    state_->path = path;
    if (state_->OpenFile()) return true;
    state_->codec.reset();
    state_->format.reset();
    return false;
}

int MovieDecoder::Width() const { return state_->codec ? state_->codec->width : 0; }
int MovieDecoder::Height() const { return state_->codec ? state_->codec->height : 0; }
int64_t MovieDecoder::DecodedFrames() const { return state_->decodedFrames; }

bool MovieDecoder::ReachedEnd() const { return state_->decodeEnd && !state_->haveNext; }

int64_t MovieDecoder::CurrentFrameEndMs() const {
    State& s = *state_;
    if (!s.haveCurrent) return 0;
    const int64_t shown = s.current->pkt_duration > 0
                              ? av_rescale_q(s.current->pkt_duration, s.timeBase, AVRational{1, 1000})
                              : s.frameDurationMs;
    return s.currentMs + shown;
}

const uint32_t* MovieDecoder::FrameAt(int64_t ms) {
    State& s = *state_;
    if (!s.codec) return nullptr;
    // Far ahead is reached faster through a key frame than by decoding everything in between.
    constexpr int64_t kSeekAheadMs = 3000;
    const bool behind = s.haveCurrent && ms < s.currentMs;
    const bool farAhead = s.haveCurrent && ms > s.currentMs + kSeekAheadMs;
    bool afterSeek = false;
    if (behind || farAhead) {
        s.SeekBefore(ms);
        afterSeek = true;
    }
    while (true) {
        if (!s.haveNext && !s.DecodeNext(s.haveCurrent ? s.currentMs : -s.frameDurationMs)) break;
        // Right after a seek the first frame is shown even if the key frame lands a little late.
        if (s.nextMs <= ms || (afterSeek && !s.haveCurrent && ms > 0)) {
            s.Promote();
            continue;
        }
        break;
    }
    if (!s.haveCurrent) return nullptr;
    if (s.pixelsStale) s.ConvertCurrent();
    return s.pixelsStale ? nullptr : s.pixels.data();
}

}  // namespace kitint
