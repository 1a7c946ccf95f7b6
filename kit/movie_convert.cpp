// Movie conversion to AVI in memory: the source opened by FFmpeg from one plain file, its video
// stream remuxed or re-encoded, the AVI muxer writing through a seekable memory buffer (it goes
// back to fill in its header and index at the end).
#include "kit/movie_convert.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include "kit/files.h"
#include "kit/media_decode.h"

namespace {

// Containers community videos come in. Playlist and concatenation demuxers are left out: they
// would open further files named inside the source.
constexpr const char* kSourceFormats = "mov,mp4,matroska,webm,avi,mpeg,mpegts,mpegvideo,ogg,flv,asf,yuv4mpegpipe";
// A source that yields this many packets without finishing is given up on.
constexpr int64_t kMaxSourcePackets = 4 * kMaxConvertedMovieFrames;

// The AVI being written: a byte string with a write position, refusing to grow past the cap.
struct MemoryOutput {
    // The whole AVI written so far. It only grows. After a seek back, a write overwrites bytes in
    // place, which is how the muxer fills in its header and index at the end.
    std::string bytes;
    // Where the next write lands. After a seek it can sit inside bytes or past their end; in the
    // second case resize fills the gap with zeros before the copy.
    int64_t position = 0;
    // Set when a write would end past kMaxConvertedMovieBytes. The callers read it to report the
    // movie as too large rather than giving the general message.
    bool overflow = false;
};

// Write callback of the AVIO context: copies size bytes at position and moves position to their
// end. The end is summed in unsigned 64 bits, so a position near the cap plus size cannot wrap.
// Example: position 100, size 50, bytes 120 long gives end 150; bytes grows to 150, bytes 100 to
// 149 are replaced and position becomes 150. A write ending past the cap copies nothing and
// returns ENOSPC, which reaches the muxer as a write error.
int WriteMemory(void* opaque, uint8_t* data, int size) {
    MemoryOutput& out = *static_cast<MemoryOutput*>(opaque);
    const uint64_t end = static_cast<uint64_t>(out.position) + static_cast<uint64_t>(size);
    if (size < 0 || end > kMaxConvertedMovieBytes) {
        out.overflow = true;
        return AVERROR(ENOSPC);
    }
    // Grows only, so a write that lands before the current end keeps the bytes after it.
    if (end > out.bytes.size()) out.bytes.resize(end);
    std::memcpy(out.bytes.data() + out.position, data, static_cast<size_t>(size));
    out.position = static_cast<int64_t>(end);
    return size;
}

// Seek callback. AVSEEK_SIZE answers the current length without moving. SEEK_SET, SEEK_CUR and
// SEEK_END count from 0, from position or from the length. A target past the length is allowed up
// to the cap, and the next write zero-fills the gap. A target below zero or above the cap returns
// EINVAL and leaves position where it was. Example: length 1000, SEEK_END with offset -8 moves to
// 992.
int64_t SeekMemory(void* opaque, int64_t offset, int whence) {
    MemoryOutput& out = *static_cast<MemoryOutput*>(opaque);
    // AVSEEK_FORCE is a flag bit, not a direction, so it is masked off before whence is compared.
    whence &= ~AVSEEK_FORCE;
    if (whence == AVSEEK_SIZE) return static_cast<int64_t>(out.bytes.size());
    int64_t target = offset;
    if (whence == SEEK_CUR) target = out.position + offset;
    else if (whence == SEEK_END) target = static_cast<int64_t>(out.bytes.size()) + offset;
    else if (whence != SEEK_SET) return AVERROR(EINVAL);
    if (target < 0 || target > static_cast<int64_t>(kMaxConvertedMovieBytes)) return AVERROR(EINVAL);
    out.position = target;
    return target;
}

// Every FFmpeg object of one conversion, freed on every path.
struct Conversion {
    AVFormatContext* input = nullptr;
    AVCodecContext* decoder = nullptr;
    AVCodecContext* encoder = nullptr;
    SwsContext* scaler = nullptr;
    AVFrame* decoded = nullptr;
    AVFrame* scaled = nullptr;
    AVPacket* packet = nullptr;
    AVFormatContext* output = nullptr;
    // The custom AVIO context that writes into memory. Its buffer comes from av_malloc and is
    // released separately in CloseOutput.
    AVIOContext* io = nullptr;
    // Bytes the AVI muxer wrote through io. CloseOutput resets them.
    MemoryOutput memory;
    // Frees in dependency order. The output side goes first, since its io points into memory. Then
    // come the packet and frames, the scaler, both codec contexts and last the input that the
    // decoder read from.
    ~Conversion() {
        CloseOutput();
        av_packet_free(&packet);
        av_frame_free(&scaled);
        av_frame_free(&decoded);
        sws_freeContext(scaler);
        avcodec_free_context(&encoder);
        avcodec_free_context(&decoder);
        avformat_close_input(&input);
    }
    // Drops the output side: the muxer context, then the AVIO context together with the buffer it
    // currently holds, then memory. Any bytes not already moved out by FinishOutput are discarded.
    void CloseOutput() {
        // With AVFMT_FLAG_CUSTOM_IO the muxer context does not own pb, so io is released on its
        // own just below.
        if (output) avformat_free_context(output);
        output = nullptr;
        if (io) {
            av_freep(&io->buffer);
            avio_context_free(&io);
        }
        memory = MemoryOutput{};
    }
};

// Resolves the path and accepts only a plain file. FFmpeg then opens it limited to the listed
// demuxers and to the file protocol. Its streams are probed with max_pixels set per stream, so the
// probing decoders refuse oversized pictures. Returns false with a short reason in error. An input
// left open when stream probing fails is closed later by the Conversion destructor.
bool OpenInput(Conversion& c, const std::string& path, std::string& error) {
    const std::string resolved = ResolvePath(path);
    // FFmpeg opens the file itself and would wait for ever on a FIFO: only plain files go to it.
    if (!IsPlainFileForReading(resolved)) {
        error = "not a plain file";
        return false;
    }
    AVDictionary* options = nullptr;
    // Only the container demuxers in kSourceFormats and the file protocol may be used for this
    // source.
    av_dict_set(&options, "format_whitelist", kSourceFormats, 0);
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    const int opened = avformat_open_input(&c.input, resolved.c_str(), nullptr, &options);
    // Options avformat_open_input did not consume stay in the dictionary. Freeing it here covers
    // success and failure alike.
    av_dict_free(&options);
    if (opened < 0) {
        error = "not a movie FFmpeg reads";
        return false;
    }
    // avformat_find_stream_info takes one options dictionary per stream, indexed by stream. With
    // no streams a null array is passed instead of an empty vector's data.
    std::vector<AVDictionary*> streamOptions(c.input->nb_streams, nullptr);
    for (AVDictionary*& o : streamOptions) av_dict_set_int(&o, "max_pixels", kitint::kMaxDecodedPixels, 0);
    const int found = avformat_find_stream_info(c.input, streamOptions.empty() ? nullptr : streamOptions.data());
    for (AVDictionary*& o : streamOptions) av_dict_free(&o);
    if (found < 0) {
        error = "not a movie FFmpeg reads";
        return false;
    }
    return true;
}

// Sets up an AVI muxer whose output goes through a 64 KiB AVIO buffer to WriteMemory and
// SeekMemory on c.memory. The context is marked seekable so the AVI muxer can go back for its
// header and index. AVFMT_FLAG_CUSTOM_IO marks pb as the caller's. On failure, whatever is already
// stored in c is left for CloseOutput or the destructor.
bool OpenOutput(Conversion& c) {
    if (avformat_alloc_output_context2(&c.output, nullptr, "avi", nullptr) < 0 || !c.output) return false;
    constexpr int kBufferSize = 64 * 1024;
    auto* buffer = static_cast<unsigned char*>(av_malloc(kBufferSize));
    if (!buffer) return false;
    c.io = avio_alloc_context(buffer, kBufferSize, 1, &c.memory, nullptr, WriteMemory, SeekMemory);
    if (!c.io) {
        // When the AVIO context cannot be made, nothing holds the buffer yet, so it is freed here.
        av_free(buffer);
        return false;
    }
    c.io->seekable = AVIO_SEEKABLE_NORMAL;
    c.output->pb = c.io;
    c.output->flags |= AVFMT_FLAG_CUSTOM_IO;
    return true;
}

// Writes the trailer (the AVI index and final header fields), flushes, then moves the bytes out.
// Returns false when the trailer fails, a write went past the cap, or nothing was written at all.
bool FinishOutput(Conversion& c, std::string& aviBytes) {
    if (av_write_trailer(c.output) != 0) return false;
    // Bytes still held in io's buffer reach memory only through this flush.
    avio_flush(c.io);
    if (c.memory.overflow || c.memory.bytes.empty()) return false;
    aviBytes = std::move(c.memory.bytes);
    return true;
}

// Video codecs copied into the AVI unchanged. Any other codec goes to Transcode.
bool FitsAvi(AVCodecID id) {
    return id == AV_CODEC_ID_MPEG4 || id == AV_CODEC_ID_MPEG1VIDEO || id == AV_CODEC_ID_MPEG2VIDEO;
}

// Packets copied into the AVI with their own timing. False when the muxer refuses them (the caller
// then re-encodes).
bool Remux(Conversion& c, int streamIndex, std::string& aviBytes) {
    if (!OpenOutput(c)) return false;
    const AVStream* in = c.input->streams[streamIndex];
    AVStream* out = avformat_new_stream(c.output, nullptr);
    if (!out || avcodec_parameters_copy(out->codecpar, in->codecpar) < 0) return false;
    // A tag from the source container need not suit AVI. Zero lets the muxer choose the tag for
    // the codec id.
    out->codecpar->codec_tag = 0;
    // The frame rate becomes the requested time base: the average rate if known, else
    // r_frame_rate, else 30. Example: 25/1 asks for 1/25, one tick a frame.
    AVRational rate = in->avg_frame_rate.num > 0 ? in->avg_frame_rate : in->r_frame_rate;
    if (rate.num <= 0 || rate.den <= 0) rate = AVRational{30, 1};
    out->time_base = av_inv_q(rate);
    out->avg_frame_rate = rate;
    if (avformat_write_header(c.output, nullptr) < 0) return false;
    c.packet = c.packet ? c.packet : av_packet_alloc();
    if (!c.packet) return false;
    int64_t packets = 0;
    int64_t frames = 0;
    while (av_read_frame(c.input, c.packet) >= 0) {
        // Packets of every stream count toward kMaxSourcePackets, so a source whose other streams
        // never end still stops.
        if (++packets > kMaxSourcePackets) return false;
        if (c.packet->stream_index != streamIndex) {
            av_packet_unref(c.packet);
            continue;
        }
        // A packet without a decode timestamp cannot be placed in the AVI. Returning false sends
        // the caller on to Transcode.
        if (c.packet->dts == AV_NOPTS_VALUE || ++frames > kMaxConvertedMovieFrames) return false;
        // The output holds this one stream at index 0. pos is a byte offset in the source file and
        // has no meaning in the output.
        c.packet->stream_index = 0;
        c.packet->pos = -1;
        // out->time_base is read after avformat_write_header, which may have set it differently
        // from the requested value, so timestamps follow what the muxer uses.
        av_packet_rescale_ts(c.packet, in->time_base, out->time_base);
        const int written = av_interleaved_write_frame(c.output, c.packet);
        av_packet_unref(c.packet);
        if (written < 0) return false;
    }
    // A source that gives no packet of the chosen stream also fails.
    return frames > 0 && FinishOutput(c, aviBytes);
}

// Sends one frame to the encoder (null starts draining) and writes every packet it returns,
// rescaled from the encoder's 1/fps time base to the output stream's. EAGAIN (the encoder wants
// more input) and EOF (draining finished) both end the loop successfully.
bool Encode(Conversion& c, const AVFrame* frame) {
    if (avcodec_send_frame(c.encoder, frame) < 0) return false;
    for (;;) {
        const int got = avcodec_receive_packet(c.encoder, c.packet);
        if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return true;
        if (got < 0) return false;
        c.packet->stream_index = 0;
        av_packet_rescale_ts(c.packet, c.encoder->time_base, c.output->streams[0]->time_base);
        const int written = av_interleaved_write_frame(c.output, c.packet);
        av_packet_unref(c.packet);
        if (written < 0) return false;
    }
}

// The video decoded and re-encoded as MPEG-4 Visual at the source's frame rate (1 to 60 frames a
// second): each decoded frame lands on the output frame its time falls on; frames that land on an
// earlier slot are dropped, and gaps repeat the previous picture (the AVI muxer marks them empty).
bool Transcode(Conversion& c, int streamIndex, std::string& aviBytes, std::string& error) {
    // General reason, replaced by a more specific one where known and cleared on success.
    error = "the video could not be converted";
    const AVStream* in = c.input->streams[streamIndex];
    const AVCodec* decoderCodec = avcodec_find_decoder(in->codecpar->codec_id);
    if (!decoderCodec) {
        error = "no decoder for the video";
        return false;
    }
    c.decoder = avcodec_alloc_context3(decoderCodec);
    if (!c.decoder || avcodec_parameters_to_context(c.decoder, in->codecpar) < 0) return false;
    // pkt_timebase gives the decoder the stream's time base, in which takeFrames reads
    // best_effort_timestamp.
    c.decoder->pkt_timebase = in->time_base;
    c.decoder->max_pixels = kitint::kMaxDecodedPixels;
    if (avcodec_open2(c.decoder, decoderCodec, nullptr) < 0) {
        error = "no decoder for the video";
        return false;
    }

    const int sourceWidth = in->codecpar->width;
    const int sourceHeight = in->codecpar->height;
    // Only shrinks, keeping the shape. Example: 1920x1080 gives min(1, 1280/1920, 720/1080) =
    // 0.667, so 1280x720, while 640x360 stays at scale 1.
    const double scale = std::min({1.0, double{kConvertedMovieMaxWidth} / sourceWidth,
                                   double{kConvertedMovieMaxHeight} / sourceHeight});
    // MPEG-4 wants even sides for its half-size colour planes.
    const int width = std::max(2, static_cast<int>(sourceWidth * scale) & ~1);
    // Same rounding as the width: truncate, clear the low bit, at least 2. Example: 541 becomes
    // 540, and a side that scales to 1 becomes 2.
    const int height = std::max(2, static_cast<int>(sourceHeight * scale) & ~1);
    AVRational rate = in->avg_frame_rate.num > 0 ? in->avg_frame_rate : in->r_frame_rate;
    // Rounded to whole frames. Examples: 30000/1001 gives 30 and 24000/1001 gives 24; a missing
    // rate gives 30; the clamp then turns 120 into 60 and 0 into 1.
    int fps = rate.num > 0 && rate.den > 0 ? static_cast<int>(std::lround(av_q2d(rate))) : 30;
    fps = std::clamp(fps, 1, 60);

    const AVCodec* encoderCodec = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
    if (!encoderCodec || !OpenOutput(c)) return false;
    c.encoder = avcodec_alloc_context3(encoderCodec);
    if (!c.encoder) return false;
    c.encoder->width = width;
    c.encoder->height = height;
    c.encoder->pix_fmt = AV_PIX_FMT_YUV420P;
    c.encoder->time_base = AVRational{1, fps};
    c.encoder->framerate = AVRational{fps, 1};
    // A key frame every two seconds of output.
    c.encoder->gop_size = fps * 2;
    // With no B-frames the encoder returns packets in presentation order.
    c.encoder->max_b_frames = 0;
    // Constant quality: a fixed quantiser, good for a background picture.
    c.encoder->flags |= AV_CODEC_FLAG_QSCALE;
    // With AV_CODEC_FLAG_QSCALE, global_quality is read as a lambda, so this asks for quantiser 4
    // on every frame.
    c.encoder->global_quality = FF_QP2LAMBDA * 4;
    if (avcodec_open2(c.encoder, encoderCodec, nullptr) < 0) return false;
    AVStream* out = avformat_new_stream(c.output, nullptr);
    if (!out || avcodec_parameters_from_context(out->codecpar, c.encoder) < 0) return false;
    // Encode reads c.output->streams[0]->time_base at write time, after the header, so any change
    // the muxer made is followed.
    out->time_base = c.encoder->time_base;
    out->avg_frame_rate = c.encoder->framerate;
    if (avformat_write_header(c.output, nullptr) < 0) return false;

    c.decoded = av_frame_alloc();
    c.scaled = av_frame_alloc();
    c.packet = av_packet_alloc();
    if (!c.decoded || !c.scaled || !c.packet) return false;
    c.scaled->format = AV_PIX_FMT_YUV420P;
    c.scaled->width = width;
    c.scaled->height = height;
    // One YUV 4:2:0 buffer at the output size, reused for every frame after
    // av_frame_make_writable.
    if (av_frame_get_buffer(c.scaled, 0) < 0) return false;

    // Source time of the first decoded frame. Every slot counts from it, so the output starts at
    // slot 0.
    int64_t firstTime = AV_NOPTS_VALUE;
    // Output frame index last encoded, -1 before the first. It only increases.
    int64_t lastSlot = -1;
    int64_t frames = 0;
    int64_t packets = 0;
    bool failed = false;
    // Drains the decoder and maps each frame's time to an output slot of 1/fps. Example: source
    // time base 1/90000, fps 30, firstTime 0: a frame at 6000 lands on slot 2 and is encoded. A
    // next frame at 7000 also rounds to slot 2, so it is dropped. A frame at 12000 lands on slot
    // 4, leaving slot 3 empty. Any error sets failed and returns, keeping the reason in error
    // where one is known.
    auto takeFrames = [&]() {
        for (;;) {
            const int got = avcodec_receive_frame(c.decoder, c.decoded);
            if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return;
            if (got < 0) {
                failed = true;
                return;
            }
            int64_t time = c.decoded->best_effort_timestamp;
            // A frame without a timestamp is placed one slot after the last, converted back into
            // source units. A first such frame counts as time 0.
            if (time == AV_NOPTS_VALUE) time = lastSlot < 0 ? 0 : av_rescale_q(lastSlot + 1, c.encoder->time_base, in->time_base);
            if (firstTime == AV_NOPTS_VALUE) firstTime = time;
            const int64_t slot = av_rescale_q(time - firstTime, in->time_base, c.encoder->time_base);
            if (slot > lastSlot && slot >= 0) {
                // Only encoded frames count. Each decoded frame's own size is checked, not just
                // the size in the stream header.
                if (++frames > kMaxConvertedMovieFrames || !kitint::IsDecodableSize(c.decoded->width, c.decoded->height)) {
                    failed = true;
                    error = "the video is too large";
                    av_frame_unref(c.decoded);
                    return;
                }
                // Returns the same scaler while the source size and pixel format stay the same,
                // else a new one.
                c.scaler = sws_getCachedContext(c.scaler, c.decoded->width, c.decoded->height,
                                                static_cast<AVPixelFormat>(c.decoded->format), width, height,
                                                AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr);
                if (!c.scaler || av_frame_make_writable(c.scaled) < 0 ||
                    sws_scale(c.scaler, c.decoded->data, c.decoded->linesize, 0, c.decoded->height, c.scaled->data,
                              c.scaled->linesize) <= 0) {
                    failed = true;
                    av_frame_unref(c.decoded);
                    return;
                }
                // pts in the encoder's 1/fps time base is the slot itself, so skipped slots leave
                // gaps.
                c.scaled->pts = slot;
                lastSlot = slot;
                if (!Encode(c, c.scaled)) {
                    failed = true;
                    av_frame_unref(c.decoded);
                    return;
                }
            }
            av_frame_unref(c.decoded);
        }
    };
    // Its own packet for reading, since Encode fills c.packet with encoder output while reading
    // goes on.
    AVPacket* read = av_packet_alloc();
    if (!read) return false;
    while (!failed && av_read_frame(c.input, read) >= 0) {
        // Counts packets of every stream, as in Remux.
        if (++packets > kMaxSourcePackets) failed = true;
        if (!failed && read->stream_index == streamIndex) {
            // A broken packet is skipped, as a player would.
            if (avcodec_send_packet(c.decoder, read) >= 0) takeFrames();
        }
        av_packet_unref(read);
    }
    av_packet_free(&read);
    if (failed) {
        if (c.memory.overflow) error = "the video is too large";
        return false;
    }
    // A null packet starts the decoder draining. takeFrames then collects the frames it still
    // holds, up to EOF.
    avcodec_send_packet(c.decoder, nullptr);
    takeFrames();
    // Encode with null drains the encoder's last packets before the trailer.
    if (failed || frames == 0 || !Encode(c, nullptr)) {
        if (frames == 0) error = "no picture in the video";
        // Set last, so the overflow reason wins over the others.
        if (c.memory.overflow) error = "the video is too large";
        return false;
    }
    if (!FinishOutput(c, aviBytes)) {
        if (c.memory.overflow) error = "the video is too large";
        return false;
    }
    error.clear();
    return true;
}

}  // namespace

// Opens the source at most twice. The probe Conversion finds the best video stream and checks its
// size. For a codec AVI holds, it tries a remux. The probe is destroyed at the end of its block,
// freeing its input and output. Otherwise a new Conversion reopens the file from its start and
// transcodes the same stream index.
bool KitConvertMovieToAvi(const std::string& source, std::string& aviBytes, std::string& error) {
    aviBytes.clear();
    error.clear();
    int streamIndex = -1;
    AVCodecID codec = AV_CODEC_ID_NONE;
    {
        Conversion probe;
        if (!OpenInput(probe, source, error)) return false;
        streamIndex = av_find_best_stream(probe.input, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        if (streamIndex < 0) {
            error = "no video stream";
            return false;
        }
        const AVCodecParameters* p = probe.input->streams[streamIndex]->codecpar;
        if (p->width <= 0 || p->height <= 0 || !kitint::IsDecodableSize(p->width, p->height)) {
            error = "the video is too large";
            return false;
        }
        codec = p->codec_id;
        if (FitsAvi(codec) && Remux(probe, streamIndex, aviBytes)) return true;
        // Leaves the out value empty whatever the failed remux reached.
        aviBytes.clear();
    }
    // Not a codec AVI holds, or the copy failed: the stream is read again from its start and
    // re-encoded.
    Conversion c;
    if (!OpenInput(c, source, error)) return false;
    // The file is read from disk again, so the stream index the probe chose is checked against the
    // reopened input.
    if (streamIndex >= static_cast<int>(c.input->nb_streams)) return false;
    if (!Transcode(c, streamIndex, aviBytes, error)) {
        aviBytes.clear();
        return false;
    }
    return true;
}
