// Movies shown through images: each open movie file has a decoder and a clock of its own that runs
// on KitNow (the virtual clock in headless runs). Pictures are decoded only when a frame is asked for.
// Movie sound is not played: the game plays its music separately, so the volume is only kept.
#include <algorithm>
#include <map>
#include <memory>

#include "kit/kit.h"
#include "kit/kit_internal.h"
#include "kit/media_decode.h"
#include "kit/movie_clock.h"

namespace {

struct Movie {
    kitint::MovieDecoder decoder;
    bool playing = false;
    bool loop = false;
    int64_t baseMs = 0;      // position when last started, paused or sought
    int32_t startedAt = 0;   // KitNow when last started or sought while playing
    int volume = 10000;

    int64_t PositionAt(int32_t nowMs) const {
        return playing ? baseMs + static_cast<int32_t>(nowMs - startedAt) : baseMs;
    }
    // Where the movie ends, or -1 while the decoder has not got there. Containers' own lengths are
    // not trusted: MPEG program streams often state a wrong one.
    int64_t EndMs() const { return decoder.ReachedEnd() ? decoder.CurrentFrameEndMs() : -1; }
};

std::map<int, std::unique_ptr<Movie>>& Movies() {
    static std::map<int, std::unique_ptr<Movie>> movies;
    return movies;
}
int& NextMovieId() {
    static int next = 1;
    return next;
}

Movie* FindMovie(int movie) {
    const auto it = Movies().find(movie);
    return it == Movies().end() ? nullptr : it->second.get();
}

Movie* MovieOfImage(int image) { return FindMovie(kitint::MovieIdOfImage(image)); }

// Brings a playing movie to its end (stopped there) or, when looped, back round to the start.
void Settle(Movie& m, int32_t nowMs) {
    if (!m.playing) return;
    int64_t end = m.EndMs();
    int64_t pos = m.PositionAt(nowMs);
    if (end < 0) {
        // Decoding up to now tells whether the movie has ended; the picture is then ready to draw.
        m.decoder.FrameAt(pos);
        end = m.EndMs();
    }
    if (end <= 0 || pos < end) return;
    if (m.loop) {
        m.baseMs = pos % end;
        m.startedAt = nowMs;
    } else {
        m.playing = false;
        m.baseMs = end;
    }
}

}  // namespace

namespace kitint {

int MovieOpen(const char* path) {
    if (path == nullptr) return -1;
    auto movie = std::make_unique<Movie>();
    if (!movie->decoder.Open(path)) return -1;
    const int id = NextMovieId()++;
    Movies().emplace(id, std::move(movie));
    return id;
}

void MovieClose(int movie) { Movies().erase(movie); }

bool MovieSize(int movie, int* width, int* height) {
    const Movie* m = FindMovie(movie);
    if (m == nullptr) return false;
    if (width != nullptr) *width = m->decoder.Width();
    if (height != nullptr) *height = m->decoder.Height();
    return true;
}

const uint32_t* MovieFrame(int movie, int32_t nowMs) {
    Movie* m = FindMovie(movie);
    if (m == nullptr) return nullptr;
    Settle(*m, nowMs);
    return m->decoder.FrameAt(m->PositionAt(nowMs));
}

void MovieCloseAll() { Movies().clear(); }

}  // namespace kitint

void KitPlayMovie(int movie, int playType, int) {
    Movie* m = MovieOfImage(movie);
    if (m == nullptr) return;
    const int32_t now = KitNow();
    Settle(*m, now);
    m->loop = playType == kKitPlayLoop;
    if (m->playing) return;
    const int64_t end = m->EndMs();
    if (end > 0 && m->baseMs >= end) m->baseMs = 0;  // played again after its end: from the top
    m->playing = true;
    m->startedAt = now;
}

void KitPauseMovie(int movie) {
    Movie* m = MovieOfImage(movie);
    if (m == nullptr) return;
    const int32_t now = KitNow();
    Settle(*m, now);
    m->baseMs = m->PositionAt(now);
    m->playing = false;
}

void KitSeekMovie(int movie, int32_t ms) {
    Movie* m = MovieOfImage(movie);
    if (m == nullptr) return;
    const int64_t end = m->EndMs();
    m->baseMs = std::max<int64_t>(ms, 0);
    if (end > 0) m->baseMs = std::min(m->baseMs, end);
    m->startedAt = KitNow();
}

int KitMovieState(int movie) {
    Movie* m = MovieOfImage(movie);
    if (m == nullptr) return 0;
    Settle(*m, KitNow());
    return m->playing ? 1 : 0;
}

void KitSetMovieVolume(int movie, int volume) {
    Movie* m = MovieOfImage(movie);
    if (m == nullptr) return;
    m->volume = std::clamp(volume, 0, 10000);
}

void KitShowMovieAt(int movie, int32_t ms) {
    Movie* m = MovieOfImage(movie);
    if (m == nullptr) return;
    int64_t pos = std::max<int64_t>(ms, 0);
    int64_t end = m->EndMs();
    if (end < 0) {
        // Decoding up to the asked time tells whether the movie ends before it.
        m->decoder.FrameAt(pos);
        end = m->EndMs();
    }
    if (end > 0) pos %= end;
    m->playing = false;
    m->baseMs = pos;
    m->startedAt = KitNow();
}
