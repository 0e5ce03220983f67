#pragma once

#include "PaintContext.h"

#include <cstddef>
#include <list>
#include <mutex>
#include <optional>

namespace vx {

// Painted looks kept for later repaints, as a style keeps its drawn bevels: a repaint whose
// inputs equal those of an earlier one gets that repaint's pixels and write-backs copied
// instead of painted again. The inputs are everything a repaint reads: the snapshot (style,
// properties, flags, font, ambient values), the values of the context it starts with (drawing
// state, ForeColor, stored caption focus rectangle) and the surface's size, scale, background
// colour and draw mode. Only the pixels count against the limit; the least recently used looks go
// first. Safe to use from several threads.
class LookCache {
public:
    // Everything a repaint of ctx would read, taken before it starts.
    struct Key {
        explicit Key(const PaintContext &ctx);
        bool operator==(const Key &other) const;

        PaintInputs in;
        int width;
        int height;
        int scale;
        OleColor surfaceBackColor;
        DrawMode drawMode;
        DrawingState drawingState;
        OleColor foreColor;
        Rect captionFocusRect;
        // A region handed over before the repaint would outlive it: such a context is not
        // cached, so that a look never brings back a region its repaint did not set.
        bool hadWindowRegion;
        std::size_t hash;
    };

    explicit LookCache(std::size_t byteLimit);

    // Gives ctx, which has the inputs of `key`, the pixels and write-backs of the earlier
    // repaint of those inputs, if the cache has it; false leaves ctx and its surface untouched.
    bool restore(const Key &key, PaintContext &ctx);
    // Keeps what the repaint of `key`'s inputs left in ctx.
    void store(Key key, const PaintContext &ctx);

    std::size_t byteCount() const;
    std::size_t byteLimit() const { return byteLimit_; }
    void clear();

    // The cache the control's repaints share: a few megabytes.
    static LookCache &shared();

private:
    struct Look {
        Key key;
        Surface pixels; // with the background colour and draw mode the repaint left
        DrawingState drawingState;
        OleColor foreColor;
        Rect captionFocusRect;
        std::optional<Region> windowRegion;
    };

    static std::size_t bytesOf(const Look &look);
    void trim();

    const std::size_t byteLimit_;
    mutable std::mutex mutex_;
    std::list<Look> looks_; // most recently used first
    std::size_t bytes_ = 0;
};

} // namespace vx
