// The menu sounds every screen plays, loaded once at start-up (kit sound handles, -1 none).
#pragma once

struct SharedSounds {
    int SoundCancel = -1;
    int SoundAff = -1;
    int SoundAffLong = -1;
    int SoundDecide = -1;
};
