// WAV by hand; Vorbis, MP3, MPEG-1 and MPEG-4 through FFmpeg's libraries.
#include "gen/songs/media_encode.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace {

// Writes the low byte first, because every integer field in a RIFF/WAV header is stored
// little-endian.
void PutLe16(std::string& s, uint16_t v) {
    s.push_back(static_cast<char>(v & 0xFF));
    s.push_back(static_cast<char>(v >> 8));
}
// Byte i carries bits 8i to 8i+7, so 0x12345678 is stored as 78 56 34 12.
void PutLe32(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// The suffix test is case-sensitive, so ".OGG" does not match. When the tail is longer than the
// string, the size check returns false before compare could be given a negative offset.
bool EndsWith(const std::string& s, const char* tail) {
    const size_t n = std::strlen(tail);
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

// Owns the FFmpeg objects of one encode and frees them on every path.
struct EncodeSession {
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    SwsContext* scaler = nullptr;
    // Set only after avio_open succeeds, so the destructor closes the output file only when it was
    // opened; avformat_free_context does not close pb by itself.
    bool fileOpen = false;
    // The av_*_free and avcodec_free_context calls accept null pointers, so a session abandoned at
    // any step of setup frees only what it holds.
    ~EncodeSession() {
        if (scaler) sws_freeContext(scaler);
        av_packet_free(&packet);
        av_frame_free(&frame);
        avcodec_free_context(&codec);
        if (format) {
            if (fileOpen) avio_closep(&format->pb);
            avformat_free_context(format);
        }
    }
};

// Sends one frame (or nullptr to flush) and writes every packet the encoder returns.
bool SendAndWrite(EncodeSession& s, AVStream* stream, AVFrame* frame) {
    // A frame the encoder refuses ends the encode, and the session destructor does the cleanup.
    if (avcodec_send_frame(s.codec, frame) < 0) return false;
    for (;;) {
        // EAGAIN means the encoder wants more input before it can return another packet; EOF comes
        // only after the nullptr flush has emptied it.
        const int r = avcodec_receive_packet(s.codec, s.packet);
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
        if (r < 0) return false;
        // Packets are timed in the codec's time base (1/sample rate for audio, 1/fps for video).
        // The muxer may change the stream's time base in write_header, so the timestamps must be
        // rescaled before writing.
        av_packet_rescale_ts(s.packet, s.codec->time_base, stream->time_base);
        s.packet->stream_index = stream->index;
        if (av_interleaved_write_frame(s.format, s.packet) < 0) return false;
    }
}

bool OpenOutput(EncodeSession& s, const std::string& path, const char* formatName) {
    // Naming the muxer picks the container outright instead of guessing it from the path. A
    // failure here leaves partial state, which the EncodeSession frees.
    if (avformat_alloc_output_context2(&s.format, nullptr, formatName, path.c_str()) < 0 || !s.format) return false;
    if (avio_open(&s.format->pb, path.c_str(), AVIO_FLAG_WRITE) < 0) return false;
    s.fileOpen = true;
    return true;
}

}  // namespace

// Builds the 44-byte header and all samples in memory first, then writes the whole file in one
// call.
bool WriteWavFile(const std::string& path, const StereoBuffer& buffer) {
    const uint32_t frames = static_cast<uint32_t>(buffer.Frames());
    std::string bytes;
    // Each frame takes 4 bytes: two channels of 16 bits.
    bytes.reserve(44 + frames * 4);
    bytes += "RIFF";
    // The RIFF size counts everything after this field: 36 header bytes plus the data. For
    // example, 1000 frames give 36 + 4000 = 4036.
    PutLe32(bytes, 36 + frames * 4);
    bytes += "WAVEfmt ";
    // The fmt chunk is 16 bytes for plain PCM. Format tag 1 (PCM) and 2 channels follow.
    PutLe32(bytes, 16);
    PutLe16(bytes, 1);
    PutLe16(bytes, 2);
    PutLe32(bytes, kSampleRate);
    // Byte rate is the sample rate times the 4-byte block align.
    PutLe32(bytes, kSampleRate * 4);
    PutLe16(bytes, 4);
    PutLe16(bytes, 16);
    bytes += "data";
    PutLe32(bytes, frames * 4);
    // Samples are interleaved left then right within each frame.
    for (uint32_t i = 0; i < frames; ++i) {
        for (const float v : {buffer.left[i], buffer.right[i]}) {
            // Clamping first keeps lround inside int16 range: 1.0 maps to 32767 and -1.0 to
            // -32767, so -32768 never occurs.
            const long s = std::lround(std::clamp(v, -1.0f, 1.0f) * 32767.0f);
            // Casting through int16_t keeps the two's-complement bit pattern, so -1 is written as
            // FF FF.
            PutLe16(bytes, static_cast<uint16_t>(static_cast<int16_t>(s)));
        }
    }
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // The result is true only if the write was complete and fclose also succeeded.
    return std::fclose(f) == 0 && ok;
}

bool EncodeAudioFile(const std::string& path, const StereoBuffer& buffer) {
    // Any path that does not end in ".ogg" is encoded as MP3.
    const bool ogg = EndsWith(path, ".ogg");
    const AVCodec* encoder = avcodec_find_encoder_by_name(ogg ? "libvorbis" : "libmp3lame");
    if (!encoder) {
        std::fprintf(stderr, "plektora-gen: no %s encoder in this FFmpeg\n", ogg ? "Vorbis" : "MP3");
        return false;
    }
    EncodeSession s;
    if (!OpenOutput(s, path, ogg ? "ogg" : "mp3")) return false;
    // The Ogg muxer draws a random stream serial number unless asked for the same bytes every run.
    if (ogg) s.format->flags |= AVFMT_FLAG_BITEXACT;
    AVStream* stream = avformat_new_stream(s.format, nullptr);
    s.codec = avcodec_alloc_context3(encoder);
    // The stream belongs to the format context and is freed with it.
    if (!stream || !s.codec) return false;
    s.codec->sample_rate = kSampleRate;
    // Planar float gives one plane per channel, which matches StereoBuffer's separate left and
    // right arrays, so each chunk is filled with two memcpy calls.
    s.codec->sample_fmt = AV_SAMPLE_FMT_FLTP;
    av_channel_layout_default(&s.codec->ch_layout, 2);
    // A time base of 1/sample rate makes each pts a sample index.
    s.codec->time_base = AVRational{1, kSampleRate};
    if (ogg) {
        // Vorbis runs in quality mode at quality 5, scaled by FF_QP2LAMBDA as libavcodec expects.
        // MP3 gets a 192 kb/s bit rate.
        s.codec->flags |= AV_CODEC_FLAG_QSCALE;
        s.codec->global_quality = 5 * FF_QP2LAMBDA;
    } else {
        s.codec->bit_rate = 192000;
    }
    // Containers that keep codec headers outside the packets need the encoder to put them in
    // extradata.
    if (s.format->oformat->flags & AVFMT_GLOBALHEADER) s.codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(s.codec, encoder, nullptr) < 0) return false;
    // Parameters are copied after avcodec_open2, so that extradata and frame size are final.
    if (avcodec_parameters_from_context(stream->codecpar, s.codec) < 0) return false;
    stream->time_base = s.codec->time_base;
    if (avformat_write_header(s.format, nullptr) < 0) return false;

    // An encoder with a fixed frame size must get exactly that many samples per frame. 1152, the
    // sample count of an MPEG audio layer III frame, is used when the encoder reports none.
    const int chunk = s.codec->frame_size > 0 ? s.codec->frame_size : 1152;
    s.frame = av_frame_alloc();
    s.packet = av_packet_alloc();
    if (!s.frame || !s.packet) return false;
    const size_t total = buffer.Frames();
    for (size_t pos = 0; pos < total; pos += static_cast<size_t>(chunk)) {
        // Only the last chunk can be short. For example, 2500 frames with a chunk of 1152 are sent
        // as 1152, 1152 and 196.
        const int n = static_cast<int>(std::min<size_t>(static_cast<size_t>(chunk), total - pos));
        // Releases the previous chunk's buffers, which the encoder may still reference, so
        // av_frame_get_buffer gives each chunk fresh ones.
        av_frame_unref(s.frame);
        s.frame->nb_samples = n;
        s.frame->format = AV_SAMPLE_FMT_FLTP;
        s.frame->sample_rate = kSampleRate;
        av_channel_layout_copy(&s.frame->ch_layout, &s.codec->ch_layout);
        if (av_frame_get_buffer(s.frame, 0) < 0) return false;
        std::memcpy(s.frame->data[0], buffer.left.data() + pos, sizeof(float) * static_cast<size_t>(n));
        std::memcpy(s.frame->data[1], buffer.right.data() + pos, sizeof(float) * static_cast<size_t>(n));
        s.frame->pts = static_cast<int64_t>(pos);
        if (!SendAndWrite(s, stream, s.frame)) return false;
    }
    // The nullptr flush drains the frames the encoder still holds before the trailer is written.
    if (!SendAndWrite(s, stream, nullptr)) return false;
    return av_write_trailer(s.format) == 0;
}

// Returns ok false on any failure. sampleRate and channels may already be filled in when a later
// step fails.
DecodedAudio DecodeAudioFile(const std::string& path) {
    DecodedAudio result;
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) return result;
    AVCodecContext* codec = nullptr;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    SwrContext* resampler = nullptr;
    // Each later step runs only while ok holds. Every object allocated after the input opened is
    // freed at the end on all paths.
    bool ok = avformat_find_stream_info(format, nullptr) >= 0;
    const AVCodec* decoder = nullptr;
    // Selects the best audio stream and, through the pointer argument, the decoder for it.
    const int streamIndex = ok ? av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0) : -1;
    ok = ok && streamIndex >= 0 && decoder && packet && frame;
    if (ok) {
        codec = avcodec_alloc_context3(decoder);
        ok = codec && avcodec_parameters_to_context(codec, format->streams[streamIndex]->codecpar) >= 0 &&
             avcodec_open2(codec, decoder, nullptr) >= 0;
    }
    if (ok) {
        result.sampleRate = codec->sample_rate;
        result.channels = codec->ch_layout.nb_channels;
        // Input and output have the same rate and layout, so swresample only converts the
        // decoder's native sample format (possibly planar) to packed float.
        ok = swr_alloc_set_opts2(&resampler, &codec->ch_layout, AV_SAMPLE_FMT_FLT, codec->sample_rate,
                                 &codec->ch_layout, codec->sample_fmt, codec->sample_rate, 0, nullptr) >= 0 &&
             swr_init(resampler) >= 0;
    }
    // For each decoded frame, grows the vector by nb_samples × channels, converts into that tail,
    // then trims it to what swr_convert actually produced.
    auto drain = [&]() {
        while (avcodec_receive_frame(codec, frame) >= 0) {
            const size_t start = result.interleaved.size();
            result.interleaved.resize(start + static_cast<size_t>(frame->nb_samples) * result.channels);
            uint8_t* outPlanes[1] = {reinterpret_cast<uint8_t*>(result.interleaved.data() + start)};
            const int got = swr_convert(resampler, outPlanes, frame->nb_samples,
                                        const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
            // A negative result from swr_convert shrinks the vector back to where this frame
            // started.
            result.interleaved.resize(start + static_cast<size_t>(std::max(got, 0)) * result.channels);
        }
    };
    while (ok && av_read_frame(format, packet) >= 0) {
        // Packets of other streams are skipped. A packet the decoder rejects is dropped without
        // ending the read loop.
        if (packet->stream_index == streamIndex && avcodec_send_packet(codec, packet) >= 0) drain();
        av_packet_unref(packet);
    }
    if (ok) {
        // A null packet starts draining, so the decoder gives up its last buffered frames.
        avcodec_send_packet(codec, nullptr);
        drain();
    }
    // ok reflects the setup only; packets rejected during the read loop do not clear it.
    result.ok = ok;
    swr_free(&resampler);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    avformat_close_input(&format);
    return result;
}

bool EncodeMovieFile(const std::string& path, int width, int height, int framesPerSecond, int frameCount,
                     const FrameDrawer& draw) {
    // Any ending other than ".mpg" gives MPEG-4 in AVI.
    const bool mpeg1 = EndsWith(path, ".mpg");
    // The program-stream muxer warns about buffer sizes that only matter for disc players.
    av_log_set_level(AV_LOG_ERROR);
    const AVCodec* encoder = avcodec_find_encoder(mpeg1 ? AV_CODEC_ID_MPEG1VIDEO : AV_CODEC_ID_MPEG4);
    if (!encoder) return false;
    EncodeSession s;
    if (!OpenOutput(s, path, mpeg1 ? "mpeg" : "avi")) return false;
    AVStream* stream = avformat_new_stream(s.format, nullptr);
    s.codec = avcodec_alloc_context3(encoder);
    if (!stream || !s.codec) return false;
    s.codec->width = width;
    s.codec->height = height;
    s.codec->pix_fmt = AV_PIX_FMT_YUV420P;
    // A time base of 1/fps makes each pts a frame index.
    s.codec->time_base = AVRational{1, framesPerSecond};
    s.codec->framerate = AVRational{framesPerSecond, 1};
    // A keyframe every 15 frames; B-frames are used only for MPEG-1.
    s.codec->gop_size = 15;
    s.codec->max_b_frames = mpeg1 ? 2 : 0;
    // Targets 1.5 Mb/s, capped at 4 Mb/s, with a 2 MiB rate-control buffer.
    s.codec->bit_rate = 1500000;
    s.codec->rc_buffer_size = 2 * 1024 * 1024;
    s.codec->rc_max_rate = 4000000;
    if (s.format->oformat->flags & AVFMT_GLOBALHEADER) s.codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(s.codec, encoder, nullptr) < 0) return false;
    if (avcodec_parameters_from_context(stream->codecpar, s.codec) < 0) return false;
    stream->time_base = s.codec->time_base;
    if (avformat_write_header(s.format, nullptr) < 0) return false;

    s.frame = av_frame_alloc();
    s.packet = av_packet_alloc();
    if (!s.frame || !s.packet) return false;
    // One YUV frame is allocated once and reused; av_frame_make_writable gives it fresh buffers
    // whenever the encoder still holds a reference to the old ones.
    s.frame->format = AV_PIX_FMT_YUV420P;
    s.frame->width = width;
    s.frame->height = height;
    if (av_frame_get_buffer(s.frame, 0) < 0) return false;
    // Source and destination sizes are the same, so this only converts BGRA to YUV 4:2:0.
    s.scaler = sws_getContext(width, height, AV_PIX_FMT_BGRA, width, height, AV_PIX_FMT_YUV420P, SWS_BICUBIC,
                              nullptr, nullptr, nullptr);
    if (!s.scaler) return false;
    std::vector<uint32_t> argb(static_cast<size_t>(width) * height);
    for (int i = 0; i < frameCount; ++i) {
        // Each frame starts as opaque black, not as the previous drawing.
        std::fill(argb.begin(), argb.end(), 0xFF000000u);
        draw(i, argb.data(), width, height);
        if (av_frame_make_writable(s.frame) < 0) return false;
        // Cairo's ARGB32 in a little-endian word is B, G, R, A in memory.
        const uint8_t* src[1] = {reinterpret_cast<const uint8_t*>(argb.data())};
        // The pixels are packed with no row padding: width × 4 bytes per row.
        const int srcStride[1] = {width * 4};
        sws_scale(s.scaler, src, srcStride, 0, height, s.frame->data, s.frame->linesize);
        s.frame->pts = i;
        if (!SendAndWrite(s, stream, s.frame)) return false;
    }
    if (!SendAndWrite(s, stream, nullptr)) return false;
    return av_write_trailer(s.format) == 0;
}

// frames counts the packets of the best video stream, read through to the end of the file. ok is
// set only when such a stream exists.
MovieInfo ProbeMovieFile(const std::string& path) {
    MovieInfo info;
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) return info;
    if (avformat_find_stream_info(format, nullptr) >= 0) {
        const int index = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        if (index >= 0) {
            const AVCodecParameters* par = format->streams[index]->codecpar;
            info.width = par->width;
            info.height = par->height;
            info.codec = avcodec_get_name(par->codec_id);
            AVPacket* packet = av_packet_alloc();
            while (packet && av_read_frame(format, packet) >= 0) {
                if (packet->stream_index == index) ++info.frames;
                av_packet_unref(packet);
            }
            av_packet_free(&packet);
            info.ok = true;
        }
    }
    avformat_close_input(&format);
    return info;
}
