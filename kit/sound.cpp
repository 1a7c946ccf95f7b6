// Sound handles and the mixer. Sounds are decoded whole at load, or streamed: decoded by a worker
// thread while they play. The SDL audio callback (or, without a device, the virtual clock or the
// real clock) moves every playing buffer on and mixes them. The game thread, the worker and the
// callback share the state under one mutex.
#include <SDL.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

#include "kit/audio_capture.h"
#include "kit/files.h"
#include "kit/kit.h"
#include "kit/kit_internal.h"
#include "kit/media_decode.h"
#include "kit/sound_mix.h"
#include "kit/sound_stretch.h"
#include "kit/time_stretch.h"

namespace kitint {

float VolumeGain(int volume) {
    const int v = std::clamp(volume, 0, 255);
    if (v == 0) return 0.0f;
    return static_cast<float>(std::pow(v / 255.0, 5.0 / 3.0));
}

namespace {

// Puts a position that ran past the end back in range. False when the buffer stops there.
bool SettleAtEnd(int64_t total, bool loop, int64_t& index, int64_t& frac) {
    if (index < total) return true;
    if (loop) {
        index %= total;
        return true;
    }
    index = total;
    frac = 0;
    return false;
}

}  // namespace

void MixVoice(const SoundPcm& pcm, int32_t playHz, float gain, VoiceCursor& voice, float* out, int frames) {
    const int64_t total = pcm.Frames();
    if (!voice.playing) return;
    if (total == 0) {
        voice.playing = !pcm.complete;
        return;
    }
    const int16_t* s = pcm.samples.data();
    int64_t index = voice.posUnits / kDeviceRate;
    int64_t frac = voice.posUnits % kDeviceRate;
    const float scale = gain * (1.0f / 32768.0f);
    constexpr float kFracScale = 1.0f / kDeviceRate;
    // A sound still being decoded has no end yet: the buffer waits at the last frame there is.
    const bool settles = pcm.complete;
    bool playing = settles ? SettleAtEnd(total, voice.loop, index, frac) : true;
    for (int i = 0; i < frames && playing; ++i) {
        if (!settles && index + 1 >= total) break;
        const int64_t nextIndex = index + 1 < total ? index + 1 : (voice.loop ? 0 : index);
        const float t = static_cast<float>(frac) * kFracScale;
        const float l0 = s[2 * index], r0 = s[2 * index + 1];
        const float l1 = s[2 * nextIndex], r1 = s[2 * nextIndex + 1];
        out[2 * i] += (l0 + (l1 - l0) * t) * scale;
        out[2 * i + 1] += (r0 + (r1 - r0) * t) * scale;
        frac += playHz;
        if (frac >= kDeviceRate) {
            index += frac / kDeviceRate;
            frac %= kDeviceRate;
        }
        playing = settles ? SettleAtEnd(total, voice.loop, index, frac) : true;
    }
    voice.playing = playing;
    voice.posUnits = index * kDeviceRate + frac;
}

void AdvanceVoice(const SoundPcm& pcm, int32_t playHz, VoiceCursor& voice, int64_t frames) {
    if (!voice.playing) return;
    const int64_t totalUnits = pcm.Frames() * kDeviceRate;
    if (!pcm.complete) {
        // Still being decoded: on as far as the decoded part goes, then waiting there.
        voice.posUnits = std::min(voice.posUnits + static_cast<int64_t>(playHz) * frames,
                                  std::max<int64_t>(totalUnits - kDeviceRate, 0));
        return;
    }
    if (totalUnits == 0) {
        voice.playing = false;
        return;
    }
    voice.posUnits += static_cast<int64_t>(playHz) * frames;
    if (voice.posUnits < totalUnits) return;
    if (voice.loop) {
        voice.posUnits %= totalUnits;
    } else {
        voice.posUnits = totalUnits;
        voice.playing = false;
    }
}

TimelineBlock NextTimelineBlock(DeviceTimeline& t, int64_t nowNs, int frames) {
    if (t.recentCount == 0 && t.framesBefore == 0) t.originNs = nowNs;
    const int64_t paceNs = t.originNs + static_cast<int64_t>(static_cast<__int128>(t.framesBefore) * 1000000000 / kDeviceRate);
    t.recentNs[t.recentNext] = nowNs - paceNs;
    t.recentNext = (t.recentNext + 1) % kTimelineWindow;
    t.recentCount = std::min(t.recentCount + 1, kTimelineWindow);
    const int64_t earliest = *std::min_element(t.recentNs, t.recentNs + t.recentCount);
    TimelineBlock block;
    if (earliest > t.baselineNs + kStallThresholdNs) {
        // Whole frames of the running total, so that the fractions of many small stalls are not lost.
        t.stalledNs += earliest - t.baselineNs;
        const int64_t total = static_cast<int64_t>(static_cast<__int128>(t.stalledNs) * kDeviceRate / 1000000000);
        block.stallFrames = total - t.stalledFrames;
        t.stalledFrames = total;
        t.baselineNs = earliest;
        ++t.stalls;
    }
    block.startNs = paceNs + t.baselineNs;
    t.framesBefore += frames;
    return block;
}

void MixToS16(const float* in, int16_t* out, int samples) {
    for (int i = 0; i < samples; ++i) {
        const float v = std::clamp(in[i], -1.0f, 1.0f);
        out[i] = static_cast<int16_t>(std::lround(v * 32767.0f));
    }
}

}  // namespace kitint

namespace {

using kitint::kDeviceRate;
using kitint::SoundPcm;
using kitint::VoiceCursor;
using Clock = std::chrono::steady_clock;

constexpr int kMaxBuffers = 32;
// The device buffer: 441 frames are 10 ms at 44.1 kHz, the most the output may add. Smaller
// buffers (256 frames) starved the device many times a second on a busy machine.
constexpr int kDeviceChunkFrames = 441;
constexpr int kScratchFrames = 4096;
// How far a position runs on past the last block mixed while the device's next request is late.
constexpr int64_t kMaxRunOnFrames = kDeviceRate / 4;
constexpr int32_t kMinPlayHz = 100;
constexpr int32_t kMaxPlayHz = kDeviceRate * 16;

struct Buffer {
    VoiceCursor cursor;
    uint64_t startOrder = 0;   // when it was last started; the oldest is reused when all are busy
    uint64_t mixedEpoch = 0;   // device callback that last mixed it from an unchanged position
    int64_t delayFrames = 0;   // device frames of silence before a timed start sounds
    bool startPending = false; // device: the next callback places the timed start on its timeline
    Clock::time_point startAt; // the moment of a timed start (real time)
    int64_t reportedFloor = 0; // the last position reported, which a playing buffer never goes below
    int64_t startFromUnits = 0; // where a timed start begins in the file
};

struct SoundEntry {
    std::shared_ptr<const SoundPcm> pcm;
    std::vector<Buffer> buffers;
    int current = 0;           // the buffer that position, set-position and resume refer to
    int volume = 255;
    float gain = 1.0f;
    int32_t playHz = 0;
    // Practice speed: the current buffer plays through the stretcher, which starts again from the
    // buffer's position whenever something other than mixing moved it.
    int32_t stretchPercent = 100;
    std::unique_ptr<kitint::MusicStretcher> stretcher;
    bool stretchRestart = true;

    int64_t TotalUnits() const { return pcm->Frames() * kDeviceRate; }
    // Position units a buffer moves on per device frame.
    int32_t MixHz() const { return stretcher ? kitint::StretchedPlayHz(playHz, stretchPercent) : playHz; }
};

enum class DeviceMode { None, Virtual, Device, SilentClock };

// The mutex the game thread and the mixer share. The mixer runs real-time and the game thread does
// not: on a busy machine the game thread can be preempted while it holds the lock, and the mixer,
// waiting for it, would then miss its 10 ms. With priority inheritance the holder runs at the
// mixer's priority until it lets go.
class PiMutex {
public:
    PiMutex() {
        pthread_mutexattr_t attr;
        pthread_mutexattr_init(&attr);
        pthread_mutexattr_setprotocol(&attr, PTHREAD_PRIO_INHERIT);
        pthread_mutex_init(&mutex_, &attr);
        pthread_mutexattr_destroy(&attr);
    }
    ~PiMutex() { pthread_mutex_destroy(&mutex_); }
    PiMutex(const PiMutex&) = delete;
    PiMutex& operator=(const PiMutex&) = delete;
    void lock() { pthread_mutex_lock(&mutex_); }
    void unlock() { pthread_mutex_unlock(&mutex_); }

private:
    pthread_mutex_t mutex_;
};

struct AudioState {
    PiMutex mutex;
    std::map<int, SoundEntry> sounds;
    int nextHandle = 1;
    uint64_t playCounter = 0;
    DeviceMode mode = DeviceMode::None;
    SDL_AudioDeviceID device = 0;
    bool sdlAudioStarted = false;
    uint64_t epoch = 0;                // device callbacks so far
    Clock::time_point epochTime;       // when the last mixed block starts sounding, on the device timeline
    int epochFrames = 0;
    kitint::DeviceTimeline timeline;   // when the blocks handed to the device sound
    int32_t underruns = 0;             // stalls of the device while a sound was playing
    int bufferFrames = 0;              // frames per device buffer as opened
    bool priorityRaised = false;       // the mixer thread asked for its scheduling once
    double virtualCarry = 0.0;         // device frames owed by the virtual clock (fraction)
    Clock::time_point silentStart;
    int64_t silentFrames = 0;
    std::vector<float> scratch;
    std::string capturePath;           // headless: the WAV file the mixed output goes to at the end
    std::vector<int16_t> captured;     // the mixed output so far, interleaved stereo
    std::vector<int16_t> captureBlock;
};

AudioState& Audio() {
    static AudioState state;
    return state;
}

// Frames of a timed start's silence that fall into the next `frames`; the rest stays owed.
int64_t TakeDelay(Buffer& b, int64_t frames) {
    const int64_t skip = std::min(b.delayFrames, frames);
    b.delayFrames -= skip;
    return skip;
}

void MixLocked(AudioState& a, float* out, int frames, bool markEpoch) {
    std::fill(out, out + 2 * frames, 0.0f);
    for (auto& [handle, sound] : a.sounds) {
        for (Buffer& b : sound.buffers) {
            if (!b.cursor.playing) continue;
            if (markEpoch) b.mixedEpoch = a.epoch;
            const int skip = static_cast<int>(TakeDelay(b, frames));
            if (skip >= frames) continue;
            if (sound.stretcher && &b == &sound.buffers[sound.current]) {
                if (sound.stretchRestart) sound.stretcher->Restart(*sound.pcm, sound.stretchPercent, b.cursor.posUnits);
                sound.stretchRestart = false;
                sound.stretcher->MixInto(*sound.pcm, sound.playHz, sound.gain, out + 2 * skip, frames - skip);
                kitint::AdvanceVoice(*sound.pcm, sound.MixHz(), b.cursor, frames - skip);
            } else {
                kitint::MixVoice(*sound.pcm, sound.playHz, sound.gain, b.cursor, out + 2 * skip, frames - skip);
            }
        }
    }
}

int64_t NanosToFrames(int64_t ns) {
    return static_cast<int64_t>(std::llround(static_cast<double>(ns) * kDeviceRate / 1e9));
}

// A timed start, `lateFrames` device frames after its moment (negative: before it).
void PlaceStart(SoundEntry& s, Buffer& b, int64_t lateFrames, int64_t fromUnits = 0) {
    s.stretchRestart = true;
    if (lateFrames >= 0) {
        b.cursor.posUnits = std::min(fromUnits + lateFrames * s.MixHz(), s.TotalUnits());
        b.cursor.playing = b.cursor.posUnits < s.TotalUnits();
        b.delayFrames = 0;
    } else {
        b.cursor.posUnits = fromUnits;
        b.delayFrames = -lateFrames;
    }
}

// Device: the timed starts asked for since the last callback, placed to the frame against the
// moment the block being mixed starts sounding.
void PlacePendingStarts(AudioState& a, Clock::time_point blockTime) {
    for (auto& [handle, sound] : a.sounds) {
        for (Buffer& b : sound.buffers) {
            if (!b.startPending) continue;
            b.startPending = false;
            if (!b.cursor.playing) continue;
            PlaceStart(sound, b, NanosToFrames(std::chrono::duration_cast<std::chrono::nanoseconds>(blockTime - b.startAt).count()),
                       b.startFromUnits);
        }
    }
}

// Places the block the device asks for on the device timeline. When the device ran dry, every
// playing buffer skips the time it stood still, so that the music stays on the clock rather than
// falling behind by each gap.
Clock::time_point NextBlockTime(AudioState& a, Clock::time_point now, int frames) {
    const int64_t nowNs = std::chrono::duration_cast<std::chrono::nanoseconds>(now.time_since_epoch()).count();
    const kitint::TimelineBlock block = kitint::NextTimelineBlock(a.timeline, nowNs, frames);
    if (block.stallFrames > 0) {
        bool heard = false;
        for (auto& [handle, sound] : a.sounds) {
            for (Buffer& b : sound.buffers) {
                if (!b.cursor.playing || b.startPending) continue;
                heard = true;
                const int64_t left = block.stallFrames - TakeDelay(b, block.stallFrames);
                if (left > 0) kitint::AdvanceVoice(*sound.pcm, sound.MixHz(), b.cursor, left);
                sound.stretchRestart = true;
            }
        }
        // Only a stall while something plays is an underrun a player hears (the server's own
        // start, before any sound, is not).
        if (heard) ++a.underruns;
    }
    return Clock::time_point(std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(block.startNs)));
}

// The virtual device plays `frames`: mixed, and recorded when the run records its sound.
void MixVirtual(AudioState& a, int64_t frames) {
    a.scratch.resize(2 * kScratchFrames);
    const bool record = !a.capturePath.empty();
    constexpr size_t kMaxCaptured = static_cast<size_t>(2 * kDeviceRate * kitint::kCaptureMaxSeconds);
    while (frames > 0) {
        const int n = static_cast<int>(std::min<int64_t>(frames, kScratchFrames));
        MixLocked(a, a.scratch.data(), n, false);
        frames -= n;
        if (!record || a.captured.size() >= kMaxCaptured) continue;
        a.captureBlock.resize(2 * static_cast<size_t>(n));
        kitint::MixToS16(a.scratch.data(), a.captureBlock.data(), 2 * n);
        const size_t take = std::min(a.captureBlock.size(), kMaxCaptured - a.captured.size());
        a.captured.insert(a.captured.end(), a.captureBlock.begin(), a.captureBlock.begin() + static_cast<ptrdiff_t>(take));
    }
}

// Writes the recording of a headless run, once, at the end.
void WriteCapture() {
    AudioState& a = Audio();
    std::string path;
    std::vector<int16_t> samples;
    {
        std::lock_guard<PiMutex> lock(a.mutex);
        if (a.mode != DeviceMode::Virtual || a.capturePath.empty()) return;
        path = a.capturePath;
        samples.swap(a.captured);
    }
    if (!WriteFileAtomic(path, kitint::WavFileBytes(samples, kDeviceRate, 2)))
        std::fprintf(stderr, "PlektoraVX: cannot write the sound recording %s\n", path.c_str());
}

// Without a sound card the buffers follow the real clock, so the game still plays on. A device
// that goes away while the game runs (SDL stops calling back) is replaced the same way.
void CatchUpSilent(AudioState& a) {
    if (a.mode == DeviceMode::Device && SDL_GetAudioDeviceStatus(a.device) == SDL_AUDIO_STOPPED) {
        std::fprintf(stderr, "The sound device was lost; sounds play silently.\n");
        a.mode = DeviceMode::SilentClock;
        a.silentStart = Clock::now();
        a.silentFrames = 0;
    }
    if (a.mode != DeviceMode::SilentClock) return;
    const int64_t ns = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - a.silentStart).count();
    const int64_t target = static_cast<int64_t>(static_cast<__int128>(ns) * kDeviceRate / 1000000000);
    const int64_t frames = target - a.silentFrames;
    if (frames <= 0) return;
    a.silentFrames = target;
    for (auto& [handle, sound] : a.sounds) {
        for (Buffer& b : sound.buffers) {
            if (!b.cursor.playing) continue;
            const int64_t left = frames - TakeDelay(b, frames);
            if (left > 0) kitint::AdvanceVoice(*sound.pcm, sound.MixHz(), b.cursor, left);
            sound.stretchRestart = true;
        }
    }
}

// The mixer must fill each 10 ms buffer on time even when the machine is busy. SDL asks for
// real-time scheduling only through a desktop service (which may be missing), so the thread asks
// the system itself: round-robin real time just above a sound server's usual level, else the
// highest priority it is allowed. Refusals are fine: the thread then runs as it was started.
void RaiseMixerThreadPriority() {
    sched_param param{};
    param.sched_priority = std::min(sched_get_priority_min(SCHED_RR) + 9, sched_get_priority_max(SCHED_RR));
    if (pthread_setschedparam(pthread_self(), SCHED_RR, &param) == 0) return;
    rlimit limit{};
    if (getrlimit(RLIMIT_NICE, &limit) == 0 && limit.rlim_cur > 20) {
        // RLIMIT_NICE allows nice values down to 20 - rlim_cur; thread ids name threads for setpriority.
        const int nice = std::max(-20, 20 - static_cast<int>(limit.rlim_cur));
        setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), nice);
    }
}

void AudioCallback(void*, Uint8* stream, int len) {
    AudioState& a = Audio();
    const int frames = len / static_cast<int>(2 * sizeof(int16_t));
    std::lock_guard<PiMutex> lock(a.mutex);
    if (!a.priorityRaised) {
        a.priorityRaised = true;
        RaiseMixerThreadPriority();
    }
    if (a.mode != DeviceMode::Device) {
        std::fill_n(reinterpret_cast<int16_t*>(stream), frames * 2, int16_t{0});
        return;
    }
    a.scratch.resize(2 * static_cast<size_t>(std::max(frames, kScratchFrames)));
    const Clock::time_point blockTime = NextBlockTime(a, Clock::now(), frames);
    ++a.epoch;
    PlacePendingStarts(a, blockTime);
    MixLocked(a, a.scratch.data(), frames, true);
    a.epochTime = blockTime;
    a.epochFrames = frames;
    kitint::MixToS16(a.scratch.data(), reinterpret_cast<int16_t*>(stream), frames * 2);
}

SoundEntry* Find(AudioState& a, int sound) {
    const auto it = a.sounds.find(sound);
    return it == a.sounds.end() ? nullptr : &it->second;
}

// The current buffer's position in units. With a real device the callback moves positions a
// block at a time; between blocks the position is carried on by the real clock along the device
// timeline, so that it advances smoothly instead of in block steps. A callback that ran ahead of
// the timeline leaves the position before the block it mixed.
int64_t ReportedUnits(const AudioState& a, const SoundEntry& s) {
    const Buffer& b = s.buffers[s.current];
    int64_t units = b.cursor.posUnits;
    if (a.mode == DeviceMode::Device && b.cursor.playing && b.startPending) {
        // A timed start the device has not reached yet stands where its moment puts it.
        const int64_t ns = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - b.startAt).count();
        return std::clamp<int64_t>(b.startFromUnits + ns * kDeviceRate / 1000000000 * s.MixHz(), 0, s.TotalUnits());
    }
    if (a.mode != DeviceMode::Device || !b.cursor.playing || b.mixedEpoch != a.epoch || a.epoch == 0) return units;
    const int64_t ns = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - a.epochTime).count();
    // A request that comes late does not stop the sound: the device plays on from what it holds,
    // so the position runs on past the block (a device that really ran dry is caught up later).
    const int64_t elapsed = std::clamp<int64_t>(ns * kDeviceRate / 1000000000, -4 * int64_t{a.epochFrames},
                                                a.epochFrames + kMaxRunOnFrames);
    units -= (a.epochFrames - elapsed) * static_cast<int64_t>(s.MixHz());
    if (units < 0) units = b.cursor.loop ? units + s.TotalUnits() : 0;
    if (units >= s.TotalUnits()) units = b.cursor.loop ? units % s.TotalUnits() : s.TotalUnits();
    return std::max<int64_t>(units, 0);
}

int PickBufferForStart(const SoundEntry& s) {
    const int count = static_cast<int>(s.buffers.size());
    for (int step = 1; step <= count; ++step) {
        const int i = (s.current + step) % count;
        if (!s.buffers[i].cursor.playing) return i;
    }
    int oldest = 0;
    for (int i = 1; i < count; ++i) {
        if (s.buffers[i].startOrder < s.buffers[oldest].startOrder) oldest = i;
    }
    return oldest;
}

// Play type 0: blocks until the sound ends. KitWait advances the virtual clock (and with it the
// virtual device) in headless runs; the time limit keeps a device that does not move from hanging
// the game.
void WaitForEnd(int sound, int32_t expectedMs) {
    const int32_t start = KitNow();
    const int32_t limit = expectedMs + 1000;
    while (KitIsSoundPlaying(sound) == 1 && KitNow() - start <= limit) {
        const int32_t left = expectedMs - (KitNow() - start);
        KitWait(std::clamp(left, 1, 16));
    }
}

// Closed without the lock: closing waits for a callback that may be waiting for the lock.
void CloseDevice() {
    AudioState& a = Audio();
    SDL_AudioDeviceID device = 0;
    {
        std::lock_guard<PiMutex> lock(a.mutex);
        device = a.device;
        a.device = 0;
        a.mode = DeviceMode::None;
    }
    if (device != 0) SDL_CloseAudioDevice(device);
    if (a.sdlAudioStarted) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        a.sdlAudioStarted = false;
    }
}

}  // namespace

namespace {

int RegisterSound(std::shared_ptr<SoundPcm> pcm, int bufferCount) {
    SoundEntry entry;
    entry.playHz = pcm->sampleRate;
    entry.pcm = std::move(pcm);
    entry.buffers.resize(std::clamp(bufferCount, 1, kMaxBuffers));
    AudioState& a = Audio();
    std::lock_guard<PiMutex> lock(a.mutex);
    const int handle = a.nextHandle++;
    a.sounds.emplace(handle, std::move(entry));
    return handle;
}

}  // namespace

int LoadSoundMemBase(const char* path, int bufferCount, int) {
    if (path == nullptr) return -1;
    auto pcm = std::make_shared<SoundPcm>();
    if (!kitint::DecodeSoundFile(path, *pcm)) return -1;
    return RegisterSound(std::move(pcm), bufferCount);
}

int KitLoadSoundStems(const std::vector<std::string>& paths, int bufferCount, std::vector<std::string>* leftOut) {
    auto pcm = std::make_shared<SoundPcm>();
    std::vector<std::string> notes;
    const bool ok = kitint::DecodeStems(paths, kitint::PollEndRequest, *pcm, notes);
    if (leftOut != nullptr) *leftOut = notes;
    if (!ok) return -1;
    return RegisterSound(std::move(pcm), bufferCount);
}

namespace {

// One streamed sound being decoded. The worker appends to pcm under the audio mutex; the entry of
// the handle shares the same object, so the mixer sees each piece as soon as it is there.
struct StreamJob {
    int handle = 0;
    std::vector<std::string> paths;
    std::shared_ptr<SoundPcm> pcm;
    std::atomic<bool> cancelled{false};
    std::atomic<int> status{0};              // 0 decoding, 1 complete, -1 no file held sound
    std::atomic<int64_t> decodedFrames{0};
    std::atomic<int32_t> rate{kDeviceRate};
};

// The decoding thread: one job at a time, in the order asked; a freed sound's job stops at its next
// piece. Started with the first streamed sound, stopped by AudioStop.
struct StreamWorker {
    std::mutex mutex;
    std::condition_variable wake;            // a job arrived, or stop
    std::condition_variable finished;        // a job ended (headless runs wait for it)
    std::deque<std::shared_ptr<StreamJob>> queue;
    std::map<int, std::shared_ptr<StreamJob>> jobs;   // by handle, until the sound is freed
    std::vector<std::shared_ptr<const SoundPcm>> released;   // freed sounds' samples, let go here
    std::thread thread;
    bool stop = false;
    ~StreamWorker() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stop = true;
            for (auto& [handle, job] : jobs) job->cancelled = true;
            wake.notify_all();
        }
        if (thread.joinable()) thread.join();
    }
};

StreamWorker& Streams() {
    static StreamWorker worker;
    return worker;
}

// The entry of a streamed sound still being decoded, or nullptr once it was freed.
SoundEntry* StreamEntry(AudioState& a, const StreamJob& job) {
    SoundEntry* s = Find(a, job.handle);
    return s != nullptr && s->pcm.get() == job.pcm.get() ? s : nullptr;
}

// Makes room for `more` samples. A larger buffer is filled outside the lock (the worker is the only
// writer; the mixer only reads the old one meanwhile) and put in place under it.
bool GrowStream(StreamJob& job, size_t more) {
    const std::vector<int16_t>& samples = job.pcm->samples;
    if (samples.size() + more <= samples.capacity()) return true;
    auto bigger = std::make_shared<SoundPcm>();
    bigger->sampleRate = job.pcm->sampleRate;
    bigger->complete = false;
    bigger->samples.reserve(std::max(samples.capacity() * 3 / 2, samples.size() + more + kitint::kSoundChunkSamples));
    bigger->samples = samples;
    std::shared_ptr<const SoundPcm> released;
    AudioState& a = Audio();
    std::lock_guard<PiMutex> lock(a.mutex);
    SoundEntry* s = StreamEntry(a, job);
    if (s == nullptr) return false;
    released = s->pcm;
    s->pcm = bigger;
    job.pcm = bigger;
    return true;
}

bool DecodeStream(StreamJob& job, const std::string& path) {
    kitint::SoundChunkSink sink;
    sink.begin = [&job](int32_t rate, int64_t expectedFrames) {
        if (job.cancelled) return false;
        auto pcm = std::make_shared<SoundPcm>();
        pcm->sampleRate = rate;
        pcm->complete = false;
        if (expectedFrames > 0) pcm->samples.reserve(static_cast<size_t>(expectedFrames) * 2);
        AudioState& a = Audio();
        std::shared_ptr<const SoundPcm> released;
        std::lock_guard<PiMutex> lock(a.mutex);
        SoundEntry* s = StreamEntry(a, job);
        if (s == nullptr) return false;
        released = s->pcm;
        s->pcm = pcm;
        s->playHz = rate;
        job.pcm = pcm;
        job.rate = rate;
        return true;
    };
    sink.chunk = [&job](const std::vector<int16_t>& chunk) {
        if (job.cancelled || !GrowStream(job, chunk.size())) return false;
        AudioState& a = Audio();
        std::lock_guard<PiMutex> lock(a.mutex);
        if (StreamEntry(a, job) == nullptr) return false;
        job.pcm->samples.insert(job.pcm->samples.end(), chunk.begin(), chunk.end());
        job.decodedFrames = job.pcm->Frames();
        return true;
    };
    return kitint::DecodeSoundFileInChunks(path, sink);
}

void RunStreamJob(StreamJob& job) {
    bool decoded = false;
    for (const std::string& path : job.paths) {
        if (job.cancelled) break;
        decoded = DecodeStream(job, path);
        if (decoded) break;
    }
    {
        AudioState& a = Audio();
        std::lock_guard<PiMutex> lock(a.mutex);
        if (StreamEntry(a, job) != nullptr) job.pcm->complete = true;
    }
    job.status = decoded ? 1 : -1;
}

void StreamWorkerLoop() {
    StreamWorker& w = Streams();
    while (true) {
        std::shared_ptr<StreamJob> job;
        std::vector<std::shared_ptr<const SoundPcm>> released;
        {
            std::unique_lock<std::mutex> lock(w.mutex);
            w.wake.wait(lock, [&w] { return w.stop || !w.queue.empty() || !w.released.empty(); });
            if (w.stop) return;
            released.swap(w.released);
            if (!w.queue.empty()) {
                job = w.queue.front();
                w.queue.pop_front();
            }
        }
        released.clear();
        if (job == nullptr) continue;
        RunStreamJob(*job);
        std::lock_guard<std::mutex> lock(w.mutex);
        w.finished.notify_all();
    }
}

void StopStreamWorker() {
    StreamWorker& w = Streams();
    {
        std::lock_guard<std::mutex> lock(w.mutex);
        w.stop = true;
        for (auto& [handle, job] : w.jobs) job->cancelled = true;
        for (auto& job : w.queue) job->status = -1;
        w.queue.clear();
        w.jobs.clear();
        w.wake.notify_all();
        w.finished.notify_all();
    }
    if (w.thread.joinable()) w.thread.join();
    std::lock_guard<std::mutex> lock(w.mutex);
    w.stop = false;
}

// Forgets the job of a freed sound and stops its decoding; false when the sound was not streamed.
bool CancelStream(int sound) {
    StreamWorker& w = Streams();
    std::lock_guard<std::mutex> lock(w.mutex);
    const auto it = w.jobs.find(sound);
    if (it == w.jobs.end()) return false;
    it->second->cancelled = true;
    w.jobs.erase(it);
    return true;
}

void FreeOnStreamWorker(std::shared_ptr<const SoundPcm> pcm) {
    StreamWorker& w = Streams();
    std::lock_guard<std::mutex> lock(w.mutex);
    if (!w.thread.joinable() || w.stop) return;   // freed here after all
    w.released.push_back(std::move(pcm));
    w.wake.notify_all();
}

}  // namespace

int KitStreamSound(const std::vector<std::string>& paths) {
    auto job = std::make_shared<StreamJob>();
    job->paths = paths;
    job->pcm = std::make_shared<SoundPcm>();
    job->pcm->sampleRate = kDeviceRate;
    job->pcm->complete = false;
    SoundEntry entry;
    entry.playHz = kDeviceRate;
    entry.pcm = job->pcm;
    entry.buffers.resize(1);
    {
        AudioState& a = Audio();
        std::lock_guard<PiMutex> lock(a.mutex);
        job->handle = a.nextHandle++;
        a.sounds.emplace(job->handle, std::move(entry));
    }
    StreamWorker& w = Streams();
    std::lock_guard<std::mutex> lock(w.mutex);
    if (!w.thread.joinable()) w.thread = std::thread(StreamWorkerLoop);
    w.jobs[job->handle] = job;
    w.queue.push_back(job);
    w.wake.notify_all();
    return job->handle;
}

int KitSoundLoadStatus(int sound, int32_t* decodedMs) {
    std::shared_ptr<StreamJob> job;
    {
        StreamWorker& w = Streams();
        std::unique_lock<std::mutex> lock(w.mutex);
        const auto it = w.jobs.find(sound);
        if (it != w.jobs.end()) {
            job = it->second;
            // Headless runs keep their virtual clock apart from the worker's real time: a sound
            // they ask about is ready, or known to be missing, at once.
            if (KitIsHeadless()) w.finished.wait(lock, [&job] { return job->status != 0; });
        }
    }
    if (job == nullptr) {
        const int32_t length = KitSoundLength(sound);
        if (decodedMs != nullptr) *decodedMs = std::max(length, 0);
        return length < 0 ? -1 : 1;
    }
    if (decodedMs != nullptr) *decodedMs = static_cast<int32_t>(job->decodedFrames * 1000 / std::max(job->rate.load(), 1));
    return job->status;
}

void KitPlaySound(int sound, int playType, int fromTop) {
    AudioState& a = Audio();
    int32_t waitMs = -1;
    {
        std::lock_guard<PiMutex> lock(a.mutex);
        CatchUpSilent(a);
        SoundEntry* s = Find(a, sound);
        if (s == nullptr) return;
        const int index = fromTop != 0 ? PickBufferForStart(*s) : s->current;
        Buffer& b = s->buffers[index];
        if (fromTop != 0 || b.cursor.posUnits >= s->TotalUnits()) b.cursor.posUnits = 0;
        b.delayFrames = 0;
        b.startPending = false;
        b.reportedFloor = 0;
        b.cursor.playing = true;
        b.cursor.loop = playType == kKitPlayLoop;
        b.startOrder = ++a.playCounter;
        b.mixedEpoch = 0;
        s->current = index;
        s->stretchRestart = true;
        if (playType == kKitPlayWait) {
            const int64_t leftUnits = s->TotalUnits() - b.cursor.posUnits;
            waitMs = static_cast<int32_t>(leftUnits * 1000 / (static_cast<int64_t>(kDeviceRate) * s->MixHz())) + 1;
        }
    }
    if (playType == kKitPlayWait) WaitForEnd(sound, waitMs);
}

void KitPlaySoundAt(int sound, int32_t atMs) { KitPlaySoundFromAt(sound, 0, atMs); }

void KitPlaySoundFromAt(int sound, int32_t fromMs, int32_t atMs) {
    AudioState& a = Audio();
    std::lock_guard<PiMutex> lock(a.mutex);
    CatchUpSilent(a);
    SoundEntry* s = Find(a, sound);
    if (s == nullptr) return;
    for (Buffer& other : s->buffers) other.cursor.playing = false;
    const int index = PickBufferForStart(*s);
    Buffer& b = s->buffers[index];
    b.cursor.playing = true;
    b.cursor.loop = false;
    b.startOrder = ++a.playCounter;
    b.mixedEpoch = 0;
    b.reportedFloor = 0;
    s->current = index;
    // A start before the file's top is the same start later by the real time that gap lasts.
    if (fromMs < 0) {
        atMs += static_cast<int32_t>(int64_t{-fromMs} * s->playHz / s->MixHz());
        fromMs = 0;
    }
    b.startFromUnits = std::min(int64_t{fromMs} * s->pcm->sampleRate / 1000 * kDeviceRate, s->TotalUnits());
    b.startAt = kitint::ClockOrigin() + std::chrono::microseconds(int64_t{atMs} * 1000);
    s->stretchRestart = true;
    if (a.mode == DeviceMode::Device) {
        b.cursor.posUnits = b.startFromUnits;
        b.delayFrames = 0;
        b.startPending = true;
    } else {
        // The virtual device and the silent clock stand exactly at the kit's present moment.
        b.startPending = false;
        PlaceStart(*s, b, static_cast<int64_t>(std::llround((kitint::NowMsExact() - atMs) * kDeviceRate / 1000.0)),
                   b.startFromUnits);
    }
}

void KitCaptureAudio(const std::string& wavPath) {
    AudioState& a = Audio();
    std::lock_guard<PiMutex> lock(a.mutex);
    a.capturePath = wavPath;
    a.captured.clear();
}

KitAudioReport KitAudioStatus() {
    AudioState& a = Audio();
    std::lock_guard<PiMutex> lock(a.mutex);
    KitAudioReport report;
    if (a.mode == DeviceMode::Device) {
        report.deviceHz = kDeviceRate;
        report.bufferFrames = a.bufferFrames;
    }
    report.underruns = a.underruns;
    return report;
}

void KitStopSound(int sound) {
    AudioState& a = Audio();
    std::lock_guard<PiMutex> lock(a.mutex);
    CatchUpSilent(a);
    SoundEntry* s = Find(a, sound);
    if (s == nullptr) return;
    for (Buffer& b : s->buffers) {
        b.cursor.playing = false;
        b.startPending = false;
        b.delayFrames = 0;
    }
}

int KitIsSoundPlaying(int sound) {
    AudioState& a = Audio();
    std::lock_guard<PiMutex> lock(a.mutex);
    CatchUpSilent(a);
    const SoundEntry* s = Find(a, sound);
    if (s == nullptr) return -1;
    for (const Buffer& b : s->buffers) {
        if (b.cursor.playing) return 1;
    }
    return 0;
}

int32_t KitSoundPosition(int sound) {
    AudioState& a = Audio();
    std::lock_guard<PiMutex> lock(a.mutex);
    CatchUpSilent(a);
    SoundEntry* s = Find(a, sound);
    if (s == nullptr) return -1;
    int64_t units = ReportedUnits(a, *s);
    Buffer& b = s->buffers[s->current];
    // The timeline's gentle corrections must not move a playing sound backwards (a loop wraps).
    if (b.cursor.playing && !b.cursor.loop) {
        units = std::max(units, b.reportedFloor);
        b.reportedFloor = units;
    }
    return static_cast<int32_t>(units * 1000 / (static_cast<int64_t>(kDeviceRate) * s->pcm->sampleRate));
}

void KitSetSoundPosition(int sound, int32_t ms) {
    AudioState& a = Audio();
    std::lock_guard<PiMutex> lock(a.mutex);
    CatchUpSilent(a);
    SoundEntry* s = Find(a, sound);
    if (s == nullptr) return;
    // Rounded up to the next sample, so that reading the position back gives ms again.
    const int64_t rate = s->pcm->sampleRate;
    const int64_t frame = std::clamp<int64_t>((std::max<int64_t>(ms, 0) * rate + 999) / 1000, 0, s->pcm->Frames());
    Buffer& b = s->buffers[s->current];
    b.cursor.posUnits = frame * kDeviceRate;
    b.mixedEpoch = 0;
    b.delayFrames = 0;
    b.startPending = false;
    b.reportedFloor = 0;
    s->stretchRestart = true;
}

void KitSetSoundStretch(int sound, int32_t speedPercent) {
    AudioState& a = Audio();
    std::unique_ptr<kitint::MusicStretcher> made;
    if (speedPercent != 100) made = std::make_unique<kitint::MusicStretcher>();  // allocated outside the lock
    std::unique_ptr<kitint::MusicStretcher> released;
    {
        std::lock_guard<PiMutex> lock(a.mutex);
        CatchUpSilent(a);
        SoundEntry* s = Find(a, sound);
        if (s == nullptr) return;
        s->stretchPercent = std::clamp(speedPercent, kitint::kMinStretchPercent, kitint::kMaxStretchPercent);
        released = std::move(s->stretcher);
        s->stretcher = std::move(made);
        s->stretchRestart = true;
        for (Buffer& b : s->buffers) b.mixedEpoch = 0;
    }
}

void KitSetSoundVolume(int sound, int volume) {
    AudioState& a = Audio();
    std::lock_guard<PiMutex> lock(a.mutex);
    SoundEntry* s = Find(a, sound);
    if (s == nullptr) return;
    s->volume = std::clamp(volume, 0, 255);
    s->gain = kitint::VolumeGain(s->volume);
}

void KitSetSoundFrequency(int sound, int hz) {
    AudioState& a = Audio();
    std::lock_guard<PiMutex> lock(a.mutex);
    CatchUpSilent(a);
    SoundEntry* s = Find(a, sound);
    if (s == nullptr) return;
    s->playHz = hz <= 0 ? s->pcm->sampleRate : std::clamp<int32_t>(hz, kMinPlayHz, kMaxPlayHz);
    for (Buffer& b : s->buffers) b.mixedEpoch = 0;
}

int32_t KitSoundLength(int sound) {
    AudioState& a = Audio();
    std::lock_guard<PiMutex> lock(a.mutex);
    const SoundEntry* s = Find(a, sound);
    if (s == nullptr) return -1;
    return static_cast<int32_t>(s->pcm->Frames() * 1000 / s->pcm->sampleRate);
}

void KitFreeSound(int sound) {
    const bool streamed = CancelStream(sound);
    AudioState& a = Audio();
    std::shared_ptr<const SoundPcm> released;  // freed after the lock, away from the callback
    {
        std::lock_guard<PiMutex> lock(a.mutex);
        const auto it = a.sounds.find(sound);
        if (it == a.sounds.end()) return;
        released = std::move(it->second.pcm);
        a.sounds.erase(it);
    }
    // Giving a five-minute song's pages back takes milliseconds: a streamed sound (the preview,
    // freed while the player browses) is freed on the worker instead.
    if (streamed) FreeOnStreamWorker(std::move(released));
}

namespace kitint {

bool AudioStart(bool headless) {
    CloseDevice();
    AudioState& a = Audio();
    if (headless) {
        std::lock_guard<PiMutex> lock(a.mutex);
        a.mode = DeviceMode::Virtual;
        a.virtualCarry = 0.0;
        a.captured.clear();
        return true;
    }
    // The mixer's thread fills 10 ms buffers: it asks for real-time scheduling where the system
    // grants it, so that a busy machine does not starve the device.
    SDL_SetHint(SDL_HINT_THREAD_FORCE_REALTIME_TIME_CRITICAL, "1");
    // A PulseAudio server is asked by SDL to keep just one 10 ms buffer queued, which runs dry now
    // and then on a busy or virtual machine; 20 ms queued never did in our measurements. A player
    // who wants another figure sets PULSE_LATENCY_MSEC; other sound systems ignore it.
    setenv("PULSE_LATENCY_MSEC", "20", 0);
    if (SDL_WasInit(SDL_INIT_AUDIO) == 0 && SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) a.sdlAudioStarted = true;
    SDL_AudioDeviceID device = 0;
    SDL_AudioSpec have{};
    if (SDL_WasInit(SDL_INIT_AUDIO) != 0) {
        SDL_AudioSpec want{};
        want.freq = kDeviceRate;
        want.format = AUDIO_S16SYS;
        want.channels = 2;
        want.samples = kDeviceChunkFrames;
        want.callback = AudioCallback;
        device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    }
    {
        std::lock_guard<PiMutex> lock(a.mutex);
        a.device = device;
        a.epoch = 0;
        a.timeline = kitint::DeviceTimeline{};
        a.underruns = 0;
        a.priorityRaised = false;
        a.bufferFrames = device != 0 ? have.samples : 0;
        if (device != 0) {
            a.mode = DeviceMode::Device;
        } else {
            std::fprintf(stderr, "No sound device (%s); sounds play silently.\n", SDL_GetError());
            a.mode = DeviceMode::SilentClock;
            a.silentStart = Clock::now();
            a.silentFrames = 0;
        }
    }
    if (device != 0) SDL_PauseAudioDevice(device, 0);
    return true;
}

void AudioStop() {
    StopStreamWorker();
    WriteCapture();
    CloseDevice();
    AudioState& a = Audio();
    std::map<int, SoundEntry> released;
    {
        std::lock_guard<PiMutex> lock(a.mutex);
        released.swap(a.sounds);
    }
}

int SoundBuffersPlaying(int sound) {
    AudioState& a = Audio();
    std::lock_guard<PiMutex> lock(a.mutex);
    CatchUpSilent(a);
    const SoundEntry* s = Find(a, sound);
    if (s == nullptr) return -1;
    return static_cast<int>(std::count_if(s->buffers.begin(), s->buffers.end(),
                                          [](const Buffer& b) { return b.cursor.playing; }));
}

void AudioAdvanceVirtual(double ms) {
    AudioState& a = Audio();
    std::lock_guard<PiMutex> lock(a.mutex);
    if (a.mode != DeviceMode::Virtual || !(ms > 0.0)) return;
    // Whole frames are mixed, the fraction is carried; a total that is a whole number of frames
    // up to rounding noise (1000/60 ms is exactly 735 frames) is snapped so it never drifts.
    double owed = a.virtualCarry + ms * (kDeviceRate / 1000.0);
    const double nearest = std::round(owed);
    if (std::fabs(owed - nearest) < 1e-6) owed = nearest;
    const int64_t frames = static_cast<int64_t>(std::floor(owed));
    a.virtualCarry = owed - static_cast<double>(frames);
    MixVirtual(a, frames);
}

}  // namespace kitint
