// Images: loading (PNG, JPEG, GIF, BMP and movies through the media side), cell sheets,
// drawable off-screen images, screen grabs, the back buffer and the current draw target.

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

#include "kit/files.h"
#include "kit/frame_internal.h"
#include "kit/kit_internal.h"
#include "kit/media_decode.h"

namespace kitf {
namespace {

// The frame side's image state. The back buffer starts as opaque black at 640x480. target holds
// either an image handle or kKitBackBuffer. transColour is the colour key copied into each image
// made after KitSetTransColor.
struct ImageTable {
    Surface backBuffer{640, 480, 0xFF000000u};
    int target = kKitBackBuffer;
    std::vector<ImageEntry> images;   // handle = index + 1; slots are not reused
    uint32_t transColour = 0;
    DrawState draw;
};

// A function-local static, so the table is built on first use by whichever call reaches it first.
ImageTable& Table() {
    static ImageTable table;
    return table;
}

// The handle is the new vector size, so the first image gets 1. KitFreeImage leaves unused slots
// behind, so handles keep growing until FreeAllImages clears the vector.
int AddImage(ImageEntry entry) {
    entry.used = true;
    Table().images.push_back(std::move(entry));
    return int(Table().images.size());
}

// Decides by the text after the last dot alone, ignoring case. "intro.MP4" is a movie, while
// "intro" (no dot) and "a.mp4.png" are not.
bool IsMoviePath(const std::string& path) {
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos) return false;
    std::string ext = path.substr(dot + 1);
    for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
    for (const char* movie : {"mpg", "mpeg", "avi", "mp4", "m4v", "mov", "webm", "mkv", "ogv"})
        if (ext == movie) return true;
    return false;
}

// Decodes an image file into an owned surface; hasAlpha tells whether any pixel is not opaque.
std::shared_ptr<Surface> DecodeImageFile(const std::string& path, bool& hasAlpha) {
    kitint::PicturePixels picture;
    if (!kitint::DecodePictureFile(path, picture)) return nullptr;
    auto surface = std::make_shared<Surface>();
    surface->width = picture.width;
    surface->height = picture.height;
    surface->pixels = std::move(picture.pixels);
    hasAlpha = picture.hasAlpha;
    return surface;
}

}  // namespace

Surface& BackBuffer() { return Table().backBuffer; }

// When the stored handle no longer names a drawable image with a surface, this resets target to
// the back buffer, so drawing never lands in a freed image.
Surface& DrawTarget() {
    ImageTable& t = Table();
    if (t.target != kKitBackBuffer) {
        ImageEntry* e = FindImage(t.target);
        if (e != nullptr && e->drawable && e->surface) return *e->surface;
        t.target = kKitBackBuffer;
    }
    return t.backBuffer;
}

// The back buffer always counts as opaque. An image target counts as having alpha only if its
// entry says so, which KitMakeImage sets from its alpha argument.
bool DrawTargetHasAlpha() {
    const ImageEntry* e = Table().target == kKitBackBuffer ? nullptr : FindImage(Table().target);
    return e != nullptr && e->hasAlpha;
}

DrawState& CurrentDrawState() { return Table().draw; }

void ResetDrawState() {
    Table().draw = DrawState();
    Table().target = kKitBackBuffer;
    Table().transColour = 0;
}

// Gives null for handles outside 1..size and for freed slots.
ImageEntry* FindImage(int handle) {
    ImageTable& t = Table();
    if (handle < 1 || handle > int(t.images.size())) return nullptr;
    ImageEntry& e = t.images[size_t(handle - 1)];
    return e.used ? &e : nullptr;
}

// A movie's view is its frame at the kit's current time, with pitch equal to width. An image's
// view starts at its cell corner inside the shared surface and steps by the whole surface width.
// For example, a cell at x 32, y 16 in a 128-wide sheet starts 16 * 128 + 32 = 2080 pixels in.
bool ImageSource(const ImageEntry& image, SourceView& view) {
    if (image.movie >= 0) {
        const uint32_t* frame = kitint::MovieFrame(image.movie, NowMs());
        if (frame == nullptr) return false;
        view.pixels = frame;
        view.pitch = image.width;
        view.width = image.width;
        view.height = image.height;
        return true;
    }
    if (!image.surface) return false;
    view.pixels = image.surface->pixels.data() + size_t(image.y) * size_t(image.surface->width) + size_t(image.x);
    view.pitch = image.surface->width;
    view.width = image.width;
    view.height = image.height;
    return true;
}

// Movie ids are closed before their entries are dropped. Afterwards the next handle is 1 again.
void FreeAllImages() {
    ImageTable& t = Table();
    for (ImageEntry& e : t.images) {
        if (e.used && e.movie >= 0) kitint::MovieClose(e.movie);
    }
    t.images.clear();
    t.target = kKitBackBuffer;
}

// Replaces the buffer with a new opaque black one, so its old contents are lost.
void ResizeBackBuffer(int width, int height) { Table().backBuffer = Surface(width, height, 0xFF000000u); }

}  // namespace kitf

using namespace kitf;

int kitint::MovieIdOfImage(int image) {
    const ImageEntry* e = FindImage(image);
    return e != nullptr ? e->movie : -1;
}

// Returns a handle or -1. The colour key is the one in effect at load time, so a later
// KitSetTransColor leaves this image unchanged. A movie keeps no surface, only its id and size. A
// movie whose size cannot be read is closed again before failing.
int KitLoadImage(const char* path) {
    if (path == nullptr) return -1;
    const std::string resolved = ResolvePath(path);
    ImageEntry entry;
    entry.colourKey = Table().transColour;
    if (IsMoviePath(resolved)) {
        const int movie = kitint::MovieOpen(resolved.c_str());
        if (movie < 0) return -1;
        int w = 0, h = 0;
        if (!kitint::MovieSize(movie, &w, &h)) {
            kitint::MovieClose(movie);
            return -1;
        }
        entry.movie = movie;
        entry.width = w;
        entry.height = h;
        return AddImage(std::move(entry));
    }
    entry.surface = DecodeImageFile(resolved, entry.hasAlpha);
    if (!entry.surface) return -1;
    entry.width = entry.surface->width;
    entry.height = entry.surface->height;
    return AddImage(std::move(entry));
}

// Every handle is set to -1 first, so any failure leaves all of them at -1. Cells go row by row:
// with 4 columns, cell 5 sits at column 1, row 1, i.e. (cellWidth, cellHeight). It fails if count
// exceeds columns * rows or the grid is larger than the sheet. All cells share the one decoded
// sheet.
int KitLoadImageCells(const char* path, int count, int columns, int rows, int cellWidth, int cellHeight,
                      int* handles) {
    if (handles == nullptr || count <= 0) return -1;
    for (int i = 0; i < count; ++i) handles[i] = -1;
    if (path == nullptr || columns <= 0 || rows <= 0 || cellWidth <= 0 || cellHeight <= 0 || count > columns * rows)
        return -1;
    bool hasAlpha = false;
    const std::shared_ptr<Surface> sheet = DecodeImageFile(ResolvePath(path), hasAlpha);
    if (!sheet || columns * cellWidth > sheet->width || rows * cellHeight > sheet->height) return -1;
    for (int i = 0; i < count; ++i) {
        ImageEntry entry;
        entry.surface = sheet;
        entry.x = (i % columns) * cellWidth;
        entry.y = (i / columns) * cellHeight;
        entry.width = cellWidth;
        entry.height = cellHeight;
        entry.colourKey = Table().transColour;
        entry.hasAlpha = hasAlpha;
        handles[i] = AddImage(std::move(entry));
    }
    return 0;
}

// Accepts sizes 1..16384. With alpha the image starts fully transparent (0); without it, opaque
// black.
int KitMakeImage(int width, int height, int alpha) {
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384) return -1;
    ImageEntry entry;
    entry.surface = std::make_shared<Surface>(width, height, alpha != 0 ? 0u : 0xFF000000u);
    entry.width = width;
    entry.height = height;
    entry.colourKey = Table().transColour;
    entry.hasAlpha = alpha != 0;
    entry.drawable = true;
    return AddImage(std::move(entry));
}

// Copies from the back buffer, not the current draw target, into the image's rectangle from its
// corner. Corners are sorted first and x2, y2 are exclusive. The copy stops at the image's size.
// Source pixels off the back buffer are skipped, leaving those destination pixels unchanged.
// Copied pixels are forced opaque. Movie images are refused.
int KitGrabScreen(int x1, int y1, int x2, int y2, int image) {
    ImageEntry* e = FindImage(image);
    if (e == nullptr || !e->surface || e->movie >= 0) return -1;
    const Surface& back = BackBuffer();
    if (x2 < x1) std::swap(x1, x2);
    if (y2 < y1) std::swap(y1, y2);
    for (int y = y1; y < y2 && y - y1 < e->height; ++y) {
        if (y < 0 || y >= back.height) continue;
        for (int x = x1; x < x2 && x - x1 < e->width; ++x) {
            if (x < 0 || x >= back.width) continue;
            e->surface->pixels[size_t(e->y + y - y1) * size_t(e->surface->width) + size_t(e->x + x - x1)] =
                back.pixels[size_t(y) * size_t(back.width) + size_t(x)] | 0xFF000000u;
        }
    }
    return 0;
}

// Clears the slot so the handle stays dead. A sheet's surface lives on while other cells still
// hold it. If the freed image was the draw target, drawing returns to the back buffer.
void KitFreeImage(int image) {
    ImageEntry* e = FindImage(image);
    if (e == nullptr) return;
    if (e->movie >= 0) kitint::MovieClose(e->movie);
    if (Table().target == image) Table().target = kKitBackBuffer;
    *e = ImageEntry();
}

void KitSetTransColor(int r, int g, int b) { Table().transColour = KitColor(r, g, b); }

int KitImageSize(int image, int* width, int* height) {
    const ImageEntry* e = FindImage(image);
    if (e == nullptr) return -1;
    if (width != nullptr) *width = e->width;
    if (height != nullptr) *height = e->height;
    return 0;
}

// An unknown or non-drawable handle quietly selects the back buffer.
void KitSetDrawTarget(int image) {
    if (image == kKitBackBuffer) {
        Table().target = kKitBackBuffer;
        return;
    }
    const ImageEntry* e = FindImage(image);
    Table().target = (e != nullptr && e->drawable) ? image : kKitBackBuffer;
}

// Reads due events first, as the drawing calls do. It then clears the target to transparent when
// it has alpha, and to opaque black otherwise.
void KitClearScreen() {
    ReadEventsIfDue();
    Surface& t = DrawTarget();
    kitf::FillPixels(t.pixels.data(), static_cast<int>(t.pixels.size()), DrawTargetHasAlpha() ? 0u : 0xFF000000u);
}
