// The preview music over the kit's streamed sounds: no frame waits for a music file.
#include "menus/song_preview.h"

#include <vector>

#include "kit/files.h"
#include "kit/kit.h"

void StopSongPreview(SongPreview& preview) {
    if (preview.started) KitStopSound(preview.sound);
    preview.started = false;
}

void DropSongPreview(SongPreview& preview) {
    StopSongPreview(preview);
    KitFreeSound(preview.sound);
    preview.sound = -1;
    preview.requested = false;
}

void UpdateSongPreview(SongPreview& preview, const SelectEntry& current, const std::string& songFolder,
                       int32_t startMs, int32_t restMs, int32_t nowMs) {
    PreviewFacts facts;
    facts.restMs = restMs;
    facts.requested = preview.requested;
    facts.sameSong = preview.song.categoryIndex == current.categoryIndex && preview.song.songIndex == current.songIndex;
    facts.started = preview.started;
    facts.startMs = startMs;
    // Asked only once the preview is due: a headless run waits here for the decoding to end.
    if (facts.requested && facts.sameSong && !facts.started && restMs > kPreviewRestMs) {
        facts.loadStatus = KitSoundLoadStatus(preview.sound, &facts.decodedMs);
    }
    switch (NextPreviewStep(facts)) {
        case PreviewStep::kNone:
            break;
        case PreviewStep::kDrop:
            DropSongPreview(preview);
            break;
        case PreviewStep::kStop:
            StopSongPreview(preview);
            break;
        case PreviewStep::kRequest: {
            KitFreeSound(preview.sound);
            std::vector<std::string> paths;
            // Our own music, else a community song folder's backing or guitar stem (the first that
            // holds sound plays; names are looked up without regard to case).
            for (const char* name : {"music/main.wav", "music/main.mp3", "music/main.ogg", "song.ogg", "song.opus",
                                     "song.mp3", "song.wav", "guitar.ogg", "guitar.opus", "guitar.mp3", "guitar.wav"}) {
                paths.push_back(ResolvePath(songFolder + name));
            }
            preview.sound = KitStreamSound(paths);
            preview.requested = true;
            preview.song = current;
            break;
        }
        case PreviewStep::kStart:
            KitSetSoundPosition(preview.sound, startMs);
            KitSetSoundVolume(preview.sound, 0);
            KitPlaySound(preview.sound, kKitPlayLoop, 0);
            preview.startedAtMs = nowMs;
            preview.started = true;
            break;
    }
    if (preview.started) KitSetSoundVolume(preview.sound, PreviewVolume(nowMs - preview.startedAtMs));
}
