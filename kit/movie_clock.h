// A movie driven by the caller's clock instead of its own: the practice mode shows, each frame, the
// movie's picture for the song time its play clock stands at, whatever the speed.
#pragma once

#include <cstdint>

// Stops the movie's own clock and holds it at movie time ms (a negative time: the first picture).
// Past the movie's end the time goes round from its start, as a movie that loops. KitPlayMovie
// hands the movie back to its own clock from there.
void KitShowMovieAt(int movie, int32_t ms);
