/*
 * Paints a button's picture and then its caption in one pass. layOut feeds the control's size, the
 * caption's full advance and line height, the picture's size, the alignments, the access-key flag,
 * the style's offsets and the drawing state into LayOutCaptionAndPicture. DrawCaptionAndPicture
 * passes any focus rectangle from that layout to the context, draws the picture on the surface and
 * then paints the caption with a QPainter onto the image it took from the surface. Metrics and
 * drawing both use that same image.
 */
#include "CaptionAndPicture.h"

#include "CaptionLayout.h"
#include "Dib.h"
#include "DisabledPicture.h"
#include "PictureBits.h"

#include <QFontMetrics>
#include <QPainter>

namespace vx {

namespace {

CaptionLayout layOut(const PaintContext &ctx, const QFontMetrics &metrics) {
    CaptionLayoutInputs in;
    in.width = ctx.width();
    in.height = ctx.height();
    in.textWidth = metrics.horizontalAdvance(ctx.in.caption);
    in.textHeight = metrics.height();
    // The picture's size is read even when there is none; the layout uses it only when hasPicture
    // is set.
    in.hasPicture = !ctx.in.picture.isNone();
    in.pictureWidth = ctx.in.picture.image.width();
    in.pictureHeight = ctx.in.picture.image.height();
    in.pictureAlign = ctx.in.pictureAlign;
    in.captionAlign = ctx.in.captionAlign;
    // The access-key flag comes from the list of access keys, not from an "&" in the caption text.
    in.hasAccessKey = !ctx.in.accessKeys.isEmpty();
    in.offsets = ctx.in.style.caption;
    in.drawingState = ctx.drawingState();
    return LayOutCaptionAndPicture(in);
}

void drawPicture(PaintContext &ctx, const CaptionLayout &layout) {
    const Picture &picture = ctx.in.picture;
    if (picture.isNone())
        return;
    const int x = layout.pictureX;
    const int y = layout.pictureY;
    const int width = layout.pictureWidth;
    const int height = layout.pictureHeight;
    // The enabled test comes first, so a disabled button's picture is always greyed, whatever its
    // kind or UseMaskColor.
    if (!ctx.in.enabled)
        DrawDisabledPicture(ctx.surface, picture, x, y, width, height);
    else if (picture.kind == PictureKind::Icon)
        DrawIcon(ctx.surface, picture, x, y, width, height);
    else if (ctx.in.useMaskColor)
        // The mask colour goes as stored; a size cut by the layout crops the bitmap.
        TransparentBlit(ctx.surface, x, y, width, height, picture.image, 0, 0, width, height,
                        ctx.in.maskColor);
    else
        PaintPicture(ctx.surface, picture, x, y, width, height);
}

void drawCaption(const PaintContext &ctx, QImage &image, const Rect &rect) {
    // Nothing is drawn for an empty caption, a rectangle with no area, or a surface without an
    // image.
    if (ctx.in.caption.isEmpty() || rect.isEmpty() || image.isNull())
        return;
    const OleColor color =
        TranslateColor(ctx.in.enabled ? ctx.foreColor() : systemColor(COLOR_GRAYTEXT));
    // Rect holds edges and QRect takes a size, so left 10 and right 50 give a width of 40.
    const QRect box(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    QPainter painter(&image);
    painter.setFont(ctx.in.font);
    painter.setPen(QColor::fromRgb(ToPixel(color)));
    painter.setClipRect(box);
    painter.drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextShowMnemonic,
                     ctx.in.caption);
}

} // namespace

void DrawCaptionAndPicture(PaintContext &ctx) {
    QImage image = ctx.surface.image();
    // Measured on the surface itself, so that measuring and drawing agree on the resolution.
    const QFontMetrics metrics =
        image.isNull() ? QFontMetrics(ctx.in.font) : QFontMetrics(ctx.in.font, &image);
    const CaptionLayout layout = layOut(ctx, metrics);
    // Without a rectangle from the layout, the context keeps the one it already holds.
    if (layout.captionFocusRect)
        ctx.setCaptionFocusRect(*layout.captionFocusRect);
    drawPicture(ctx, layout);
    drawCaption(ctx, image, layout.captionRect);
}

} // namespace vx
