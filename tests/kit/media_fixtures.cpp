// Makes the media tests' fixture files with libavcodec's encoders.
#include "tests/kit/media_fixtures.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "tests/data/temp_folder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

namespace media_fixtures {

namespace {

// Writes the low bytes of value first. For example, PutLe(out, 0x1234, 2) appends 0x34 and then
// 0x12.
void PutLe(std::string& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// Owns the encoder and muxer of one output file.
struct Writer {
    // Freed by the destructor together with its file.
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVStream* stream = nullptr;
    // Allocated at construction and reused for every packet that Send receives.
    AVPacket* packet = av_packet_alloc();
    bool headerWritten = false;

    // The file is closed through avio_closep before the context is freed, since
    // avformat_free_context does not close pb.
    ~Writer() {
        av_packet_free(&packet);
        avcodec_free_context(&codec);
        if (format != nullptr) {
            if (format->pb != nullptr) avio_closep(&format->pb);
            avformat_free_context(format);
        }
    }

    // The muxer is chosen from the file name's extension, and one stream is added for the single
    // encoder.
    bool Begin(const std::string& path) {
        if (avformat_alloc_output_context2(&format, nullptr, nullptr, path.c_str()) < 0) return false;
        stream = avformat_new_stream(format, nullptr);
        return stream != nullptr;
    }

    // Must follow Begin and the setting of the codec fields. The global header flag has to be set
    // before avcodec_open2, and the stream parameters are copied only after opening so they
    // include the encoder's extradata.
    bool OpenCodec(const AVCodec* encoder, const std::string& path) {
        if ((format->oformat->flags & AVFMT_GLOBALHEADER) != 0) codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if (avcodec_open2(codec, encoder, nullptr) < 0) return false;
        if (avcodec_parameters_from_context(stream->codecpar, codec) < 0) return false;
        // This is only a starting value, because avformat_write_header may pick another stream
        // time base.
        stream->time_base = codec->time_base;
        if (avio_open(&format->pb, path.c_str(), AVIO_FLAG_WRITE) < 0) return false;
        if (avformat_write_header(format, nullptr) < 0) return false;
        headerWritten = true;
        return true;
    }

    // Drains every packet the encoder has ready after each frame. Timestamps are rescaled because
    // the stream time base can differ from the codec's after the header is written.
    bool Send(const AVFrame* frame) {
        if (avcodec_send_frame(codec, frame) < 0) return false;
        while (avcodec_receive_packet(codec, packet) == 0) {
            av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            if (av_interleaved_write_frame(format, packet) < 0) return false;
        }
        return true;
    }

    // A null frame flushes packets the encoder is still holding before the trailer is written.
    bool Finish() { return Send(nullptr) && av_write_trailer(format) == 0; }
};

}  // namespace

// Writes 16-bit PCM as a 44-byte header followed by interleaved samples.
bool WriteWav(const std::string& path, int rate, int channels, int64_t frames,
              const std::function<int16_t(int64_t, int)>& sample) {
    const uint32_t dataBytes = static_cast<uint32_t>(frames * channels * 2);
    std::string out = "RIFF";
    // The RIFF size excludes its own 8 bytes. At 44100 Hz stereo with 100 frames, dataBytes is
    // 400, this field is 436, the byte rate is 176400 and the block align is 4.
    PutLe(out, 36 + dataBytes, 4);
    out += "WAVEfmt ";
    PutLe(out, 16, 4);
    PutLe(out, 1, 2);  // PCM
    PutLe(out, channels, 2);
    PutLe(out, rate, 4);
    PutLe(out, rate * channels * 2, 4);
    PutLe(out, channels * 2, 2);
    PutLe(out, 16, 2);
    out += "data";
    PutLe(out, dataBytes, 4);
    out.reserve(out.size() + dataBytes);
    for (int64_t f = 0; f < frames; ++f) {
        // The cast keeps the two's-complement bits, so a sample of -1 is written as bytes FF FF.
        for (int c = 0; c < channels; ++c) PutLe(out, static_cast<uint16_t>(sample(f, c)), 2);
    }
    std::ofstream file(path, std::ios::binary);
    file.write(out.data(), static_cast<std::streamsize>(out.size()));
    return static_cast<bool>(file);
}

// Tries the encoder names in order and uses the first one found, then writes a 440 Hz sine at
// amplitude 0.3.
bool EncodeTone(const std::string& path, const std::vector<std::string>& encoders, int rate, int channels,
                int64_t frames) {
    av_log_set_level(AV_LOG_ERROR);
    const AVCodec* encoder = nullptr;
    for (const std::string& name : encoders) {
        encoder = avcodec_find_encoder_by_name(name.c_str());
        if (encoder != nullptr) break;
    }
    if (encoder == nullptr) return false;
    Writer w;
    if (!w.Begin(path)) return false;
    w.codec = avcodec_alloc_context3(encoder);
    w.codec->sample_rate = rate;
    av_channel_layout_default(&w.codec->ch_layout, channels);
    w.codec->sample_fmt = AV_SAMPLE_FMT_FLTP;
    bool fltp = false;
    // Only encoders that list planar float are accepted, because the samples below are written as
    // planar float.
    for (const AVSampleFormat* f = encoder->sample_fmts; f != nullptr && *f != AV_SAMPLE_FMT_NONE; ++f) {
        fltp = fltp || *f == AV_SAMPLE_FMT_FLTP;
    }
    if (!fltp) return false;
    w.codec->bit_rate = 128000;
    w.codec->time_base = AVRational{1, rate};
    w.codec->strict_std_compliance = FF_COMPLIANCE_EXPERIMENTAL;
    if (!w.OpenCodec(encoder, path)) return false;

    // Encoders with a fixed frame size get chunks of exactly that size, and others get 1024. For
    // example, 2500 frames in chunks of 1024 are sent as 1024, 1024 and 452.
    const int chunk = w.codec->frame_size > 0 ? w.codec->frame_size : 1024;
    AVFrame* frame = av_frame_alloc();
    bool ok = true;
    for (int64_t done = 0; done < frames && ok;) {
        const int n = static_cast<int>(std::min<int64_t>(chunk, frames - done));
        frame->nb_samples = n;
        // These fields are set again on every pass because av_frame_unref at the end of the loop
        // resets them along with the buffers.
        frame->format = AV_SAMPLE_FMT_FLTP;
        frame->sample_rate = rate;
        av_channel_layout_copy(&frame->ch_layout, &w.codec->ch_layout);
        ok = av_frame_get_buffer(frame, 0) >= 0;
        for (int c = 0; c < channels && ok; ++c) {
            float* data = reinterpret_cast<float*>(frame->data[c]);
            // The phase uses the absolute sample index done + i, so the wave runs on without a
            // jump from one chunk to the next.
            for (int i = 0; i < n; ++i) data[i] = 0.3f * std::sin(2.0 * M_PI * 440.0 * (done + i) / rate);
        }
        // The time base is 1/rate, so the pts counts samples.
        frame->pts = done;
        ok = ok && w.Send(frame);
        av_frame_unref(frame);
        done += n;
    }
    av_frame_free(&frame);
    return ok && w.Finish();
}

// Writes framesPerColour frames of each flat colour in turn, with one pts step per frame.
bool EncodeColourMovie(const std::string& path, const std::string& encoderName, int width, int height, int fps,
                       const std::vector<Rgb>& colours, int framesPerColour, int bFrames) {
    av_log_set_level(AV_LOG_ERROR);
    const AVCodec* encoder = avcodec_find_encoder_by_name(encoderName.c_str());
    if (encoder == nullptr) return false;
    Writer w;
    if (!w.Begin(path)) return false;
    w.codec = avcodec_alloc_context3(encoder);
    w.codec->width = width;
    w.codec->height = height;
    w.codec->pix_fmt = AV_PIX_FMT_YUV420P;
    w.codec->time_base = AVRational{1, fps};
    w.codec->framerate = AVRational{fps, 1};
    w.codec->gop_size = bFrames > 0 ? 6 : 5;
    w.codec->max_b_frames = bFrames;
    w.codec->bit_rate = 800000;
    if (!w.OpenCodec(encoder, path)) return false;

    AVFrame* frame = av_frame_alloc();
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = width;
    frame->height = height;
    bool ok = av_frame_get_buffer(frame, 0) >= 0;
    int64_t pts = 0;
    for (const Rgb& c : colours) {
        // BT.601 limited range, the colour space the decoder assumes for these streams.
        const int y = static_cast<int>(16 + (65.481 * c.r + 128.553 * c.g + 24.966 * c.b) / 255.0 + 0.5);
        const int u = static_cast<int>(128 + (-37.797 * c.r - 74.203 * c.g + 112.0 * c.b) / 255.0 + 0.5);
        const int v = static_cast<int>(128 + (112.0 * c.r - 93.786 * c.g - 18.214 * c.b) / 255.0 + 0.5);
        for (int i = 0; i < framesPerColour && ok; ++i) {
            // The encoder may still hold the previous frame's buffer, so this gets a buffer that
            // is safe to overwrite before filling it.
            ok = av_frame_make_writable(frame) >= 0;
            for (int row = 0; row < height && ok; ++row) {
                std::fill_n(frame->data[0] + row * frame->linesize[0], width, static_cast<uint8_t>(y));
            }
            // In 4:2:0 the chroma planes are half the luma size in both directions.
            for (int row = 0; row < height / 2 && ok; ++row) {
                std::fill_n(frame->data[1] + row * frame->linesize[1], width / 2, static_cast<uint8_t>(u));
                std::fill_n(frame->data[2] + row * frame->linesize[2], width / 2, static_cast<uint8_t>(v));
            }
            frame->pts = pts++;
            ok = ok && w.Send(frame);
        }
    }
    av_frame_free(&frame);
    return ok && w.Finish();
}

// Forwards the stem unchanged to the shared test folder maker.
std::string MakeTempFolder(const std::string& stem) { return MakeTestTempFolder(stem); }

}  // namespace media_fixtures
