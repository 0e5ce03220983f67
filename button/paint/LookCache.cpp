/*
 * Keeps painted looks in a list ordered most recently used first, each pairing the key taken
 * before a repaint with the pixels and write-backs that repaint left. A Key hashes itself once, so
 * comparisons reject on the hash before checking every field. restore searches the list under the
 * mutex and moves a hit to the front before copying it into the context. store copies the context
 * outside the lock, then inserts it at the front and evicts from the back until the byte total
 * fits.
 */
#include "LookCache.h"

#include <QHash>

namespace vx {

namespace {

// Hashes the inputs that most often tell two looks apart; equality settles the rest.
std::size_t hashOf(const LookCache::Key &key) {
    const PaintInputs &in = key.in;
    const ButtonLook &look = in.state;
    // Packs the ten flags into one int, one bit each, so they enter the hash as a single value.
    const int flags = look.mouseInside | look.leftButtonHeld << 1 | look.spaceHeld << 2 |
                      look.hasFocus << 3 | look.isDefault << 4 | look.focusCuesVisible << 5 |
                      in.checkBoxMode << 6 | in.value << 7 | in.enabled << 8 | in.userMode << 9;
    return qHashMulti(0, in.buttonStyle, static_cast<int>(key.drawingState), key.width, key.height,
                      in.backColor, key.foreColor, key.surfaceBackColor, in.containerBackColor,
                      flags, in.caption, in.picture.image.cacheKey());
}

} // namespace

// hash is declared last, so every field hashOf reads is already initialised when it runs.
LookCache::Key::Key(const PaintContext &ctx)
    : in(ctx.in), width(ctx.surface.width()), height(ctx.surface.height()),
      scale(ctx.surface.scale()), surfaceBackColor(ctx.surface.backColor()),
      drawMode(ctx.surface.drawMode()), drawingState(ctx.drawingState()),
      foreColor(ctx.foreColor()), captionFocusRect(ctx.captionFocusRect()),
      hadWindowRegion(ctx.windowRegion().has_value()), hash(hashOf(*this)) {}

bool LookCache::Key::operator==(const Key &other) const {
    return hash == other.hash && width == other.width && height == other.height &&
           scale == other.scale && surfaceBackColor == other.surfaceBackColor &&
           drawMode == other.drawMode && drawingState == other.drawingState &&
           foreColor == other.foreColor && captionFocusRect == other.captionFocusRect &&
           hadWindowRegion == other.hadWindowRegion && in == other.in;
}

LookCache::LookCache(std::size_t byteLimit) : byteLimit_(byteLimit) {}

bool LookCache::restore(const Key &key, PaintContext &ctx) {
    // Returns before locking, leaving ctx untouched.
    if (key.hadWindowRegion)
        return false;
    const std::lock_guard lock(mutex_);
    const auto found = std::find_if(looks_.begin(), looks_.end(),
                                    [&key](const Look &look) { return look.key == key; });
    if (found == looks_.end())
        return false;
    // splice moves the node without invalidating found, which is still read below.
    looks_.splice(looks_.begin(), looks_, found);
    const Look &look = *found;
    ctx.surface.copyFrom(look.pixels);
    // The client size is re-read after the pixels are copied, so it matches the restored surface.
    ctx.refreshClientSize();
    ctx.drawingState_ = look.drawingState;
    ctx.foreColor_ = look.foreColor;
    ctx.captionFocusRect_ = look.captionFocusRect;
    ctx.windowRegion_ = look.windowRegion;
    return true;
}

void LookCache::store(Key key, const PaintContext &ctx) {
    if (key.hadWindowRegion)
        return;
    // The look is built and its pixels copied before locking, so other threads are not held up by
    // the copy.
    Look look{std::move(key),
              Surface(ctx.surface.logicalWidth(), ctx.surface.logicalHeight(), ctx.surface.scale()),
              ctx.drawingState(),
              ctx.foreColor(),
              ctx.captionFocusRect(),
              ctx.windowRegion()};
    look.pixels.copyFrom(ctx.surface);
    // A look larger than the whole limit is not kept. For example, 1200 x 900 pixels at 4 bytes
    // each is 4,320,000 bytes, which is over the shared limit of 4,194,304.
    if (bytesOf(look) > byteLimit_)
        return;
    const std::lock_guard lock(mutex_);
    bytes_ += bytesOf(look);
    looks_.push_front(std::move(look));
    trim();
}

std::size_t LookCache::byteCount() const {
    const std::lock_guard lock(mutex_);
    return bytes_;
}

void LookCache::clear() {
    const std::lock_guard lock(mutex_);
    looks_.clear();
    bytes_ = 0;
}

LookCache &LookCache::shared() {
    // Room for the three looks of a few dozen console-sized buttons.
    static LookCache cache(4 * 1024 * 1024);
    return cache;
}

std::size_t LookCache::bytesOf(const Look &look) {
    // Converting each side to size_t before multiplying keeps the product out of int range.
    return static_cast<std::size_t>(look.pixels.width()) *
           static_cast<std::size_t>(look.pixels.height()) * sizeof(std::uint32_t);
}

void LookCache::trim() {
    // Runs with the mutex held. The newest look fits on its own, so eviction stops before the list
    // empties.
    while (bytes_ > byteLimit_) {
        bytes_ -= bytesOf(looks_.back());
        looks_.pop_back();
    }
}

} // namespace vx
