/*
 * Draws the demo pictures with cairo and encodes each as a JPEG, keyed by the relative path a
 * request asks for. The small helpers only add shapes to cairo's current path, and the drawing
 * code then fills or strokes them, so what is drawn later covers what was drawn before. Each scene
 * function, or a closure made by banner, housePhoto or goodsPicture, is handed to drawAsJpeg.
 * drawAsJpeg renders it onto an RGB surface and compresses the pixels with TurboJPEG. pictures()
 * runs all of this once and keeps the bytes in a static map, which DemoPictures::picture reads and
 * DemoPictures::prepare fills early.
 */
#include "server/DemoPictures.h"

#include <bit>
#include <cairo.h>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <mutex>
#include <numbers>
#include <turbojpeg.h>

namespace operatorstub {

namespace {

    // The side of the default square canvas in drawAsJpeg, and the height that background()
    // stretches its gradient over. The hand-drawn scenes use fixed coordinates laid out for this
    // 480-pixel square, so changing it leaves them in one corner or cropped.
    constexpr int pictureSize = 480;
    // The quality passed to tjCompress2, on TurboJPEG's 1 to 100 scale.
    constexpr int jpegQuality = 88;
    // The side that goodsPicture lays its layout out on. Callers must also pass it as drawAsJpeg's
    // width and height, or the picture lands on a canvas of a different size.
    constexpr int goodsPictureSize = 240;

    // Channels run from 0 to 1, as cairo's colour calls expect.
    struct Rgb {
        double r, g, b;
    };

    // Splits a 0xRRGGBB value into three channels over 255. For example, 0xC8412F gives r =
    // 200/255 ≈ 0.784, g = 65/255 ≈ 0.255 and b = 47/255 ≈ 0.184. Bits above the low 24 are masked
    // away.
    constexpr Rgb hex(unsigned value)
    {
        return { ((value >> 16) & 0xFF) / 255.0, ((value >> 8) & 0xFF) / 255.0, (value & 0xFF) / 255.0 };
    }

    // Alpha defaults to 1, which is opaque. Lower values let the shapes under it show through, as
    // in the shadows, the bubbles and the glass.
    void setColour(cairo_t* cr, Rgb colour, double alpha = 1)
    {
        cairo_set_source_rgba(cr, colour.r, colour.g, colour.b, alpha);
    }

    // Four quarter arcs run clockwise from the top-right corner. cairo_arc draws a straight line
    // from the previous point to each arc's start, and those lines form the straight edges. A
    // radius of half the height gives a pill: 16 high with radius 8 leaves no straight short
    // sides.
    void roundedRect(cairo_t* cr, double x, double y, double width, double height, double radius)
    {
        // Starts a separate sub-path, so that no line joins the rectangle to whatever point the
        // path was at before.
        cairo_new_sub_path(cr);
        cairo_arc(cr, x + width - radius, y + radius, radius, -std::numbers::pi / 2, 0);
        cairo_arc(cr, x + width - radius, y + height - radius, radius, 0, std::numbers::pi / 2);
        cairo_arc(cr, x + radius, y + height - radius, radius, std::numbers::pi / 2, std::numbers::pi);
        cairo_arc(cr, x + radius, y + radius, radius, std::numbers::pi, 3 * std::numbers::pi / 2);
        cairo_close_path(cr);
    }

    // Draws a unit circle under a translate, rotate and scale, so rx, ry and the angle in radians
    // shape it. The points are transformed as the path is built. Restoring the matrix afterwards
    // leaves the ellipse in place, but it means a later stroke uses an unscaled, round pen.
    void ellipse(cairo_t* cr, double cx, double cy, double rx, double ry, double angle = 0)
    {
        cairo_save(cr);
        cairo_translate(cr, cx, cy);
        cairo_rotate(cr, angle);
        cairo_scale(cr, rx, ry);
        cairo_new_sub_path(cr);
        cairo_arc(cr, 0, 0, 1, 0, 2 * std::numbers::pi);
        cairo_restore(cr);
    }

    // A vertical gradient from 0 to pictureSize, whatever the canvas. It is meant for the
    // 480-square scenes.
    void background(cairo_t* cr, Rgb top, Rgb bottom)
    {
        cairo_pattern_t* gradient = cairo_pattern_create_linear(0, 0, 0, pictureSize);
        cairo_pattern_add_color_stop_rgb(gradient, 0, top.r, top.g, top.b);
        cairo_pattern_add_color_stop_rgb(gradient, 1, bottom.r, bottom.g, bottom.b);
        // cairo_set_source holds its own reference to the pattern, so destroying this one right
        // after painting frees nothing still in use.
        cairo_set_source(cr, gradient);
        cairo_paint(cr);
        cairo_pattern_destroy(gradient);
    }

    // A flat, 12%-black ellipse a tenth as tall as it is wide, under an object standing at (cx,
    // cy). For example, rx 130 gives ry 15.6.
    void groundShadow(cairo_t* cr, double cx, double cy, double rx)
    {
        setColour(cr, hex(0x000000), 0.12);
        ellipse(cr, cx, cy, rx, rx * 0.12);
        cairo_fill(cr);
    }

    // The sack's body as one closed path. drawRice uses it twice: once to fill the sack and once
    // as the clip for its band.
    void sackOutline(cairo_t* cr)
    {
        cairo_move_to(cr, 130, 400);
        cairo_curve_to(cr, 100, 300, 120, 170, 175, 130);
        cairo_line_to(cr, 275, 130);
        cairo_curve_to(cr, 330, 170, 350, 300, 320, 400);
        cairo_close_path(cr);
    }

    // The order of the steps is the stacking order: background, shadow, sack, neck, tie, band, ear
    // of grain, then the bowl last so it stands in front.
    void drawRice(cairo_t* cr)
    {
        background(cr, hex(0xF7EEDC), hex(0xEBD5AE));
        groundShadow(cr, 225, 412, 130);
        // The sack, tied at the top.
        setColour(cr, hex(0xFBF6EA));
        sackOutline(cr);
        // fill_preserve keeps the path, so the outline that follows strokes the same shape.
        cairo_fill_preserve(cr);
        setColour(cr, hex(0xC9B48E));
        cairo_set_line_width(cr, 4);
        cairo_stroke(cr);
        setColour(cr, hex(0xFBF6EA));
        cairo_move_to(cr, 180, 132);
        cairo_line_to(cr, 160, 88);
        cairo_line_to(cr, 290, 88);
        cairo_line_to(cr, 270, 132);
        cairo_close_path(cr);
        cairo_fill_preserve(cr);
        setColour(cr, hex(0xC9B48E));
        cairo_stroke(cr);
        setColour(cr, hex(0x8A5A2B));
        // The tie across the neck. It is 16 high with radius 8, so its ends are fully round.
        roundedRect(cr, 172, 122, 106, 16, 8);
        cairo_fill(cr);
        // Its red band with an ear of grain.
        cairo_save(cr);
        // The clip is set between the save and the restore below. Without the restore, every later
        // step would be clipped to the sack as well, and the bowl would be cut off.
        sackOutline(cr);
        cairo_clip(cr);
        setColour(cr, hex(0xC8412F));
        cairo_rectangle(cr, 100, 240, 260, 70);
        cairo_fill(cr);
        cairo_restore(cr);
        setColour(cr, hex(0xF3C45A));
        cairo_set_line_width(cr, 3);
        cairo_move_to(cr, 225, 300);
        cairo_line_to(cr, 225, 250);
        cairo_stroke(cr);
        // Four pairs of tilted ellipses step up 11 pixels each, from y = 290 to 257. The right one
        // of each pair sits 4 higher. All eight become sub-paths of one path, filled together once
        // the loop ends.
        for (int i = 0; i < 4; ++i) {
            double y = 290 - i * 11;
            ellipse(cr, 216, y, 8, 4, -0.6);
            ellipse(cr, 234, y - 4, 8, 4, 0.6);
        }
        cairo_fill(cr);
        // A bowl of cooked rice in front.
        groundShadow(cr, 350, 430, 80);
        setColour(cr, hex(0xFFFFFF));
        ellipse(cr, 350, 350, 68, 34);
        cairo_fill(cr);
        setColour(cr, hex(0xE9E4D8));
        // Scatters 26 grains by a turning angle of 2.4 radians. Their distance cycles through 8,
        // 19, 30, 41 and 52, and their height is squashed to 45% to fit the bowl's flat top. For
        // example, i = 1 gives a grain 19 out at 2.4 radians, about (336, 351).
        for (int i = 0; i < 26; ++i) {
            double angle = i * 2.4;
            double distance = 8 + (i % 5) * 11;
            ellipse(cr, 350 + std::cos(angle) * distance, 345 + std::sin(angle) * distance * 0.45, 6, 3, angle);
        }
        cairo_fill(cr);
        // The bowl is drawn after the grains and covers the lower half of the white rice ellipse.
        // Closing the path runs a straight rim from (422, 355) back to (278, 355).
        setColour(cr, hex(0x2F5F8F));
        cairo_move_to(cr, 278, 355);
        cairo_curve_to(cr, 285, 420, 415, 420, 422, 355);
        cairo_close_path(cr);
        cairo_fill(cr);
        setColour(cr, hex(0xFFFFFF), 0.8);
        cairo_set_line_width(cr, 4);
        cairo_move_to(cr, 300, 378);
        cairo_curve_to(cr, 330, 392, 370, 392, 400, 378);
        cairo_stroke(cr);
    }

    // Front, side and gable are separate fills in different greys to suggest depth. The blue band
    // and its darker side piece repeat that split.
    void drawMilk(cairo_t* cr)
    {
        background(cr, hex(0xE1EEF9), hex(0xBCD6EE));
        groundShadow(cr, 260, 424, 150);
        // The carton: its front, its side and the gable top.
        setColour(cr, hex(0xFFFFFF));
        cairo_rectangle(cr, 140, 170, 170, 250);
        cairo_fill(cr);
        setColour(cr, hex(0xDCE3EC));
        cairo_move_to(cr, 310, 170);
        cairo_line_to(cr, 350, 140);
        cairo_line_to(cr, 350, 392);
        cairo_line_to(cr, 310, 420);
        cairo_close_path(cr);
        cairo_fill(cr);
        setColour(cr, hex(0xF3F6FA));
        cairo_move_to(cr, 140, 170);
        cairo_line_to(cr, 180, 100);
        cairo_line_to(cr, 350, 100);
        cairo_line_to(cr, 350, 140);
        cairo_line_to(cr, 310, 170);
        cairo_close_path(cr);
        cairo_fill(cr);
        setColour(cr, hex(0xC9D3DF));
        cairo_rectangle(cr, 180, 84, 170, 18);
        cairo_fill(cr);
        // A blue band with a drop of milk.
        setColour(cr, hex(0x2F6DB5));
        cairo_rectangle(cr, 140, 250, 170, 110);
        cairo_fill(cr);
        setColour(cr, hex(0x24578F));
        cairo_move_to(cr, 310, 250);
        cairo_line_to(cr, 350, 228);
        cairo_line_to(cr, 350, 334);
        cairo_line_to(cr, 310, 360);
        cairo_close_path(cr);
        cairo_fill(cr);
        setColour(cr, hex(0xFFFFFF));
        // The drop runs from its tip down the right side, then along the lower half of a circle (0
        // to π turns clockwise through the bottom in cairo's y-down space), then back up the left
        // side to the tip.
        cairo_move_to(cr, 225, 268);
        cairo_curve_to(cr, 250, 300, 258, 316, 258, 326);
        cairo_arc(cr, 225, 326, 33, 0, std::numbers::pi);
        cairo_curve_to(cr, 192, 316, 200, 300, 225, 268);
        cairo_close_path(cr);
        cairo_fill(cr);
        // A glass of milk beside it.
        setColour(cr, hex(0xFFFFFF), 0.55);
        cairo_move_to(cr, 360, 290);
        cairo_line_to(cr, 440, 290);
        cairo_line_to(cr, 432, 425);
        cairo_line_to(cr, 368, 425);
        cairo_close_path(cr);
        cairo_fill(cr);
        setColour(cr, hex(0xFFFFFF));
        cairo_move_to(cr, 363, 325);
        cairo_line_to(cr, 437, 325);
        cairo_line_to(cr, 432, 425);
        cairo_line_to(cr, 368, 425);
        cairo_close_path(cr);
        cairo_fill(cr);
        setColour(cr, hex(0x9FB7CF));
        cairo_set_line_width(cr, 3);
        cairo_move_to(cr, 360, 290);
        cairo_line_to(cr, 368, 425);
        cairo_line_to(cr, 432, 425);
        cairo_line_to(cr, 440, 290);
        cairo_stroke(cr);
    }

    // A four-pointed sparkle around (cx, cy).
    void sparkle(cairo_t* cr, double cx, double cy, double reach)
    {
        // The waist is 15% of the reach, so a reach of 40 gives 6. Both control points of each
        // curve sit at the same point near the centre, so each edge bows inward and the four tips
        // stay sharp.
        double waist = reach * 0.15;
        cairo_move_to(cr, cx, cy - reach);
        cairo_curve_to(cr, cx + waist, cy - waist, cx + waist, cy - waist, cx + reach, cy);
        cairo_curve_to(cr, cx + waist, cy + waist, cx + waist, cy + waist, cx, cy + reach);
        cairo_curve_to(cr, cx - waist, cy + waist, cx - waist, cy + waist, cx - reach, cy);
        cairo_curve_to(cr, cx - waist, cy - waist, cx - waist, cy - waist, cx, cy - reach);
        cairo_close_path(cr);
    }

    struct Bubble {
        double x, y, radius;
    };

    // Soap bubbles: translucent, with a bright rim.
    void bubbles(cairo_t* cr, std::initializer_list<Bubble> all)
    {
        // Each bubble is filled at 45% white, then its rim is stroked with the same path kept. The
        // line width is set on each pass because the stroke uses whatever width the context holds.
        for (auto& bubble : all) {
            setColour(cr, hex(0xFFFFFF), 0.45);
            ellipse(cr, bubble.x, bubble.y, bubble.radius, bubble.radius);
            cairo_fill_preserve(cr);
            setColour(cr, hex(0xFFFFFF), 0.9);
            cairo_set_line_width(cr, 2.5);
            cairo_stroke(cr);
        }
    }

    void drawCleaning(cairo_t* cr)
    {
        background(cr, hex(0xDFF4EC), hex(0xB9E3D2));
        groundShadow(cr, 245, 430, 110);
        // The bottle, its neck and the trigger head.
        setColour(cr, hex(0x2BA38B));
        roundedRect(cr, 165, 210, 160, 220, 34);
        cairo_fill(cr);
        setColour(cr, hex(0x228571));
        cairo_rectangle(cr, 210, 170, 70, 44);
        cairo_fill(cr);
        setColour(cr, hex(0x35495E));
        roundedRect(cr, 190, 110, 120, 64, 16);
        cairo_fill(cr);
        // The nozzle sticking out to the right of the head, and the trigger below. They share the
        // head's colour, because the source set before the head is still current.
        cairo_rectangle(cr, 300, 122, 52, 24);
        cairo_fill(cr);
        cairo_move_to(cr, 250, 170);
        cairo_line_to(cr, 282, 170);
        cairo_line_to(cr, 268, 236);
        cairo_line_to(cr, 254, 236);
        cairo_close_path(cr);
        cairo_fill(cr);
        // The label with a sparkle.
        setColour(cr, hex(0xFFFFFF));
        // The white label, with a sparkle of the bottle's colour centred on it. At (245, 330) the
        // sparkle reaches 40 each way, so it stays inside the label's 110 × 120.
        roundedRect(cr, 190, 270, 110, 120, 14);
        cairo_fill(cr);
        setColour(cr, hex(0x2BA38B));
        sparkle(cr, 245, 330, 40);
        cairo_fill(cr);
        // Bubbles in front of the nozzle.
        bubbles(cr,
            { { 385, 130, 18 }, { 420, 92, 12 }, { 405, 175, 10 }, { 440, 145, 8 }, { 110, 300, 22 }, { 88, 250, 12 },
                { 120, 360, 9 } });
    }

    // A wall-mounted air conditioner blowing clean air, with sparkles: the appliance-cleaning services.
    void drawApplianceCleaning(cairo_t* cr)
    {
        background(cr, hex(0xE6F4FB), hex(0xBFE0F2));
        // The indoor unit: body, front panel line, outlet and its louvre, display.
        setColour(cr, hex(0x000000), 0.08);
        // The soft shadow is the same rounded body shifted 6 right and 10 down. It is drawn first,
        // so the white body covers all of it except the offset edge.
        roundedRect(cr, 66, 136, 356, 146, 30);
        cairo_fill(cr);
        setColour(cr, hex(0xFFFFFF));
        roundedRect(cr, 60, 126, 356, 146, 30);
        cairo_fill(cr);
        setColour(cr, hex(0xD5E2EC));
        cairo_set_line_width(cr, 3);
        cairo_move_to(cr, 84, 200);
        cairo_line_to(cr, 392, 200);
        cairo_stroke(cr);
        setColour(cr, hex(0x3A4A5C));
        roundedRect(cr, 92, 232, 292, 22, 11);
        cairo_fill(cr);
        setColour(cr, hex(0x8FA3B5));
        roundedRect(cr, 104, 238, 268, 8, 4);
        cairo_fill(cr);
        setColour(cr, hex(0x2F9BD7));
        roundedRect(cr, 330, 160, 48, 20, 6);
        cairo_fill(cr);
        // Clean air flowing down from the outlet.
        setColour(cr, hex(0x2F9BD7), 0.75);
        cairo_set_line_width(cr, 6);
        // The round cap stays set on this context for the sparkles and bubbles too. Each picture
        // gets a fresh context in drawAsJpeg, so it does not carry over to other pictures.
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        // Four streams 70 apart, at x = 130, 200, 270 and 340. Each is two S-curves from the
        // outlet at y = 290 down to 430. They are all stroked together after the loop.
        for (int i = 0; i < 4; ++i) {
            double x = 130 + i * 70;
            cairo_move_to(cr, x, 290);
            cairo_curve_to(cr, x - 22, 320, x + 22, 350, x, 380);
            cairo_curve_to(cr, x - 14, 400, x + 6, 420, x, 430);
        }
        cairo_stroke(cr);
        // Sparkles and bubbles: it has just been cleaned.
        setColour(cr, hex(0xFFFFFF));
        sparkle(cr, 430, 110, 26);
        cairo_fill(cr);
        sparkle(cr, 60, 330, 20);
        cairo_fill(cr);
        bubbles(cr, { { 440, 330, 16 }, { 410, 380, 10 }, { 40, 100, 14 }, { 78, 70, 8 } });
    }

    // A cup of coffee on its saucer, steaming: the café's goods and deals.
    void drawCoffee(cairo_t* cr)
    {
        background(cr, hex(0xF6EBDD), hex(0xE2C9A8));
        groundShadow(cr, 240, 410, 170);
        // The saucer.
        setColour(cr, hex(0xFFFFFF));
        ellipse(cr, 240, 380, 170, 40);
        cairo_fill(cr);
        setColour(cr, hex(0xE4D6C4));
        ellipse(cr, 240, 374, 110, 22);
        cairo_fill(cr);
        // The handle, then the cup in front of it.
        setColour(cr, hex(0xFFFFFF));
        cairo_set_line_width(cr, 22);
        // The handle is a 22-wide stroke of a half circle from the top (−π/2) round the right side
        // to the bottom (π/2). It is drawn before the cup, so the cup's body covers its inner end.
        cairo_new_sub_path(cr);
        cairo_arc(cr, 348, 262, 42, -std::numbers::pi / 2, std::numbers::pi / 2);
        cairo_stroke(cr);
        cairo_move_to(cr, 110, 200);
        cairo_line_to(cr, 370, 200);
        cairo_curve_to(cr, 370, 300, 330, 370, 240, 372);
        cairo_curve_to(cr, 150, 370, 110, 300, 110, 200);
        cairo_close_path(cr);
        cairo_fill(cr);
        setColour(cr, hex(0xC8A27A));
        cairo_rectangle(cr, 112, 250, 256, 18);
        cairo_fill(cr);
        // The coffee with a heart of milk foam.
        setColour(cr, hex(0xFFFFFF));
        ellipse(cr, 240, 200, 130, 30);
        cairo_fill(cr);
        setColour(cr, hex(0x6B3E1F));
        ellipse(cr, 240, 202, 116, 24);
        cairo_fill(cr);
        setColour(cr, hex(0xF3E3CC));
        cairo_move_to(cr, 240, 218);
        cairo_curve_to(cr, 200, 202, 214, 184, 240, 196);
        cairo_curve_to(cr, 266, 184, 280, 202, 240, 218);
        cairo_close_path(cr);
        cairo_fill(cr);
        // Steam.
        setColour(cr, hex(0xFFFFFF), 0.8);
        cairo_set_line_width(cr, 7);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        // Three wisps 45 apart, at x = 195, 240 and 285, each one S-curve from just above the cup
        // up to y = 70.
        for (int i = 0; i < 3; ++i) {
            double x = 195 + i * 45;
            cairo_move_to(cr, x, 160);
            cairo_curve_to(cr, x - 20, 130, x + 20, 110, x, 70);
        }
        cairo_stroke(cr);
    }

    // Fills the picture with a gradient from its top left to its bottom right corner.
    void paintDiagonal(cairo_t* cr, Rgb from, Rgb to, double width, double height)
    {
        // The gradient runs along the vector from (0, 0) to (width, height). Callers must pass the
        // canvas's own size, or the colour ramp ends before or after the far corner.
        cairo_pattern_t* gradient = cairo_pattern_create_linear(0, 0, width, height);
        cairo_pattern_add_color_stop_rgb(gradient, 0, from.r, from.g, from.b);
        cairo_pattern_add_color_stop_rgb(gradient, 1, to.r, to.g, to.b);
        cairo_set_source(cr, gradient);
        cairo_paint(cr);
        cairo_pattern_destroy(gradient);
    }

    // A banner of the home page: a diagonal gradient, soft circles, a headline and a line under it.
    std::function<void(cairo_t*)> banner(
        Rgb from, Rgb to, const char* headline, const char* subline, int width, int height)
    {
        // The closure captures its arguments by value. The text pointers refer to string literals
        // in the map's initializer, which last for the whole program.
        return [=](cairo_t* cr) {
            paintDiagonal(cr, from, to, width, height);
            setColour(cr, hex(0xFFFFFF), 0.16);
            // The circles are sized by height, so they stay round and in proportion on both the
            // 750 × 300 slides and the 188 × 222 one.
            ellipse(cr, width * 0.82, height * 0.3, height * 0.45, height * 0.45);
            cairo_fill(cr);
            ellipse(cr, width * 0.95, height * 0.95, height * 0.35, height * 0.35);
            cairo_fill(cr);
            cairo_select_font_face(cr, "WenQuanYi Micro Hei", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
            // The headline is 20% of the height, with its baseline at 48%. The subline is half
            // that size, with its baseline at 68%. For example, 750 × 300 gives a 60-pixel
            // headline at (52.5, 144).
            cairo_set_font_size(cr, height * 0.2);
            setColour(cr, hex(0xFFFFFF));
            cairo_move_to(cr, width * 0.07, height * 0.48);
            cairo_show_text(cr, headline);
            cairo_set_font_size(cr, height * 0.1);
            setColour(cr, hex(0xFFFFFF), 0.9);
            cairo_move_to(cr, width * 0.07, height * 0.68);
            cairo_show_text(cr, subline);
        };
    }

    // A house or building photo: its caption in the middle, so that a thumbnail cropped to any shape and the
    // detail page's wide carousel both keep it whole.
    std::function<void(cairo_t*)> housePhoto(Rgb from, Rgb to, const char* headline, const char* subline)
    {
        // The layout is fixed at 600 × 450, so its callers pass 600 and 450 to drawAsJpeg to
        // match.
        return [=](cairo_t* cr) {
            constexpr double width = 600;
            constexpr double height = 450;
            paintDiagonal(cr, from, to, width, height);
            cairo_select_font_face(cr, "WenQuanYi Micro Hei", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
            cairo_text_extents_t extents;
            cairo_set_font_size(cr, 54);
            cairo_text_extents(cr, headline, &extents);
            setColour(cr, hex(0xFFFFFF));
            // Each line is centred by half of what is left after its advance width. The headline's
            // baseline sits at the middle and the subline's 50 below it, so together they stay
            // near the centre for any crop.
            cairo_move_to(cr, (width - extents.x_advance) / 2, height * 0.5);
            cairo_show_text(cr, headline);
            cairo_set_font_size(cr, 30);
            cairo_text_extents(cr, subline, &extents);
            setColour(cr, hex(0xFFFFFF), 0.9);
            cairo_move_to(cr, (width - extents.x_advance) / 2, height * 0.5 + 50);
            cairo_show_text(cr, subline);
        };
    }

    // A plain goods picture of the catalogue: a soft gradient with the goods name and its brand.
    std::function<void(cairo_t*)> goodsPicture(Rgb top, Rgb bottom, const char* name, const char* brand)
    {
        // An empty brand measures zero and draws nothing, which leaves only the name over the
        // circle. The category, comment and logo pictures rely on this.
        return [=](cairo_t* cr) {
            constexpr double side = goodsPictureSize;
            paintDiagonal(cr, top, bottom, side, side);
            setColour(cr, hex(0xFFFFFF), 0.55);
            ellipse(cr, side * 0.5, side * 0.42, side * 0.3, side * 0.3);
            cairo_fill(cr);
            cairo_select_font_face(cr, "WenQuanYi Micro Hei", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
            cairo_set_font_size(cr, side * 0.11);
            cairo_text_extents_t extents;
            cairo_text_extents(cr, name, &extents);
            setColour(cr, hex(0x4A3B2A));
            cairo_move_to(cr, (side - extents.x_advance) / 2, side * 0.46);
            cairo_show_text(cr, name);
            cairo_set_font_size(cr, side * 0.07);
            cairo_text_extents(cr, brand, &extents);
            setColour(cr, hex(0x4A3B2A), 0.7);
            cairo_move_to(cr, (side - extents.x_advance) / 2, side * 0.84);
            cairo_show_text(cr, brand);
        };
    }

    std::string drawAsJpeg(const std::function<void(cairo_t*)>& draw, int width = pictureSize, int height = pictureSize)
    {
        // The surface has 32-bit pixels with an unused top byte. The unique_ptr destroys it on
        // every return path, including the early return when no compressor is made.
        std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surface {
            cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height), cairo_surface_destroy
        };
        {
            // The context lives only in this block, so the drawing is finished and the context
            // gone before the pixels are flushed and read.
            std::unique_ptr<cairo_t, decltype(&cairo_destroy)> context { cairo_create(surface.get()), cairo_destroy };
            draw(context.get());
        }
        cairo_surface_flush(surface.get());
        // Cairo's 32-bit words are B, G, R, X bytes in memory on a little-endian machine.
        int pixelFormat = std::endian::native == std::endian::little ? TJPF_BGRX : TJPF_XRGB;
        tjhandle compressor = tjInitCompress();
        // An empty result stands for a failed encoding. picture() answers such an entry as absent.
        if (!compressor)
            return {};
        unsigned char* buffer = nullptr;
        unsigned long size = 0;
        std::string bytes;
        // The stride is passed as the row pitch because cairo may pad rows. With buffer null,
        // tjCompress2 allocates the output itself. 4:2:0 halves the colour resolution both ways.
        if (tjCompress2(compressor, cairo_image_surface_get_data(surface.get()), width,
                cairo_image_surface_get_stride(surface.get()), height, pixelFormat, &buffer, &size, TJSAMP_420,
                jpegQuality, 0)
            == 0)
            bytes.assign(reinterpret_cast<const char*>(buffer), size);
        // The buffer and compressor are released after both success and failure. bytes already
        // holds its own copy of any output.
        tjFree(buffer);
        tjDestroy(compressor);
        return bytes;
    }

    // The map is a function-local static, so the language runs its initializer once. Concurrent
    // first callers wait for it to finish. Every picture is rendered at that first call, so that
    // call is slow.
    const std::map<std::string, std::string>& pictures()
    {
        // Keys are the relative paths DemoPictures::picture is asked for. Each entry's canvas size
        // matches its drawing's layout: 480 square for the hand-drawn scenes, goodsPictureSize for
        // goodsPicture, 600 × 450 for housePhoto, and the banner's own width and height repeated.
        static const std::map<std::string, std::string> drawn {
            { "goods/rice.jpg", drawAsJpeg(drawRice) },
            // The flea market's demo items.
            { "flea/bike.jpg", drawAsJpeg(goodsPicture(hex(0xE3F2FD), hex(0x90CAF9), "自行车", "二手"), goodsPictureSize, goodsPictureSize) },
            { "flea/bike-2.jpg", drawAsJpeg(goodsPicture(hex(0xE8F5E9), hex(0x81C784), "自行车", "车锁"), goodsPictureSize, goodsPictureSize) },
            { "flea/desk.jpg", drawAsJpeg(goodsPicture(hex(0xF7EEDC), hex(0xEBD5AE), "实木书桌", "二手"), goodsPictureSize, goodsPictureSize) },
            { "flea/cooker.jpg", drawAsJpeg(goodsPicture(hex(0xFCE4EC), hex(0xF48FB1), "电饭煲", "全新"), goodsPictureSize, goodsPictureSize) },
            { "goods/milk.jpg", drawAsJpeg(drawMilk) },
            { "goods/cleaning.jpg", drawAsJpeg(drawCleaning) },
            { "goods/coffee.jpg", drawAsJpeg(drawCoffee) },
            { "services/appliance-cleaning.jpg", drawAsJpeg(drawApplianceCleaning) },
            { "goods/g1001-2.jpg", drawAsJpeg(goodsPicture(hex(0xFFF3E0), hex(0xFFB74D), "有机大米", "田园 2"), goodsPictureSize, goodsPictureSize) },
            { "goods/g1001-3.jpg", drawAsJpeg(goodsPicture(hex(0xE8F5E9), hex(0x81C784), "有机大米", "田园 3"), goodsPictureSize, goodsPictureSize) },
            { "goods/g1004.jpg", drawAsJpeg(goodsPicture(hex(0xFCE4EC), hex(0xF48FB1), "红富士苹果", "果园"), goodsPictureSize, goodsPictureSize) },
            { "goods/g1005.jpg", drawAsJpeg(goodsPicture(hex(0xEDE7F6), hex(0xB39DDB), "海南香蕉", "椰风"), goodsPictureSize, goodsPictureSize) },
            { "goods/g1006.jpg", drawAsJpeg(goodsPicture(hex(0xFFFDE7), hex(0xFFF176), "有机西兰花", "田园"), goodsPictureSize, goodsPictureSize) },
            { "goods/g1007.jpg", drawAsJpeg(goodsPicture(hex(0xF7EEDC), hex(0xEBD5AE), "土鸡蛋", "农家"), goodsPictureSize, goodsPictureSize) },
            { "goods/g1008.jpg", drawAsJpeg(goodsPicture(hex(0xE3F2FD), hex(0x90CAF9), "新鲜草莓", "果园"), goodsPictureSize, goodsPictureSize) },
            { "goods/g1009.jpg", drawAsJpeg(goodsPicture(hex(0xFFF3E0), hex(0xFFB74D), "番茄", "田园"), goodsPictureSize, goodsPictureSize) },
            { "goods/g1010.jpg", drawAsJpeg(goodsPicture(hex(0xE8F5E9), hex(0x81C784), "黄瓜", "田园"), goodsPictureSize, goodsPictureSize) },
            { "goods/g1011.jpg", drawAsJpeg(goodsPicture(hex(0xFCE4EC), hex(0xF48FB1), "五常稻花香", "五常"), goodsPictureSize, goodsPictureSize) },
            { "goods/g1012.jpg", drawAsJpeg(goodsPicture(hex(0xEDE7F6), hex(0xB39DDB), "花生油", "金谷"), goodsPictureSize, goodsPictureSize) },
            { "goods/g1013.jpg", drawAsJpeg(goodsPicture(hex(0xFFFDE7), hex(0xFFF176), "挂面", "麦香"), goodsPictureSize, goodsPictureSize) },
            { "goods/g1014.jpg", drawAsJpeg(goodsPicture(hex(0xF7EEDC), hex(0xEBD5AE), "老抽酱油", "酱园"), goodsPictureSize, goodsPictureSize) },
            { "goods/g1015.jpg", drawAsJpeg(goodsPicture(hex(0xE3F2FD), hex(0x90CAF9), "陈醋", "山西"), goodsPictureSize, goodsPictureSize) },
            { "goods/g1016.jpg", drawAsJpeg(goodsPicture(hex(0xFFF3E0), hex(0xFFB74D), "小米", "沁州"), goodsPictureSize, goodsPictureSize) },
            { "goods/g1017.jpg", drawAsJpeg(goodsPicture(hex(0xE8F5E9), hex(0x81C784), "抽纸", "云柔"), goodsPictureSize, goodsPictureSize) },
            { "goods/g1018.jpg", drawAsJpeg(goodsPicture(hex(0xFCE4EC), hex(0xF48FB1), "牙膏", "清新"), goodsPictureSize, goodsPictureSize) },
            { "goods/g1019.jpg", drawAsJpeg(goodsPicture(hex(0xEDE7F6), hex(0xB39DDB), "洗发水", "丝韵"), goodsPictureSize, goodsPictureSize) },
            { "goods/g1020.jpg", drawAsJpeg(goodsPicture(hex(0xFFFDE7), hex(0xFFF176), "毛巾", "棉语"), goodsPictureSize, goodsPictureSize) },
            { "goods/g1021.jpg", drawAsJpeg(goodsPicture(hex(0xF7EEDC), hex(0xEBD5AE), "保温杯", "暖心"), goodsPictureSize, goodsPictureSize) },
            { "goods/g1022.jpg", drawAsJpeg(goodsPicture(hex(0xE3F2FD), hex(0x90CAF9), "雨伞", "晴雨"), goodsPictureSize, goodsPictureSize) },
            { "goods/g1023.jpg", drawAsJpeg(goodsPicture(hex(0xFFF3E0), hex(0xFFB74D), "洗衣液", "洁家"), goodsPictureSize, goodsPictureSize) },
            { "goods/g1024.jpg", drawAsJpeg(goodsPicture(hex(0xE8F5E9), hex(0x81C784), "洗洁精", "洁家"), goodsPictureSize, goodsPictureSize) },
            { "goods/g1025.jpg", drawAsJpeg(goodsPicture(hex(0xFCE4EC), hex(0xF48FB1), "拖把", "净地"), goodsPictureSize, goodsPictureSize) },
            { "goods/g1026.jpg", drawAsJpeg(goodsPicture(hex(0xEDE7F6), hex(0xB39DDB), "垃圾袋", "洁家"), goodsPictureSize, goodsPictureSize) },
            { "goods/g1027.jpg", drawAsJpeg(goodsPicture(hex(0xFFFDE7), hex(0xFFF176), "消毒液", "安护"), goodsPictureSize, goodsPictureSize) },
            { "goods/g1028.jpg", drawAsJpeg(goodsPicture(hex(0xF7EEDC), hex(0xEBD5AE), "婴儿纸尿裤", "柔宝"), goodsPictureSize, goodsPictureSize) },
            { "goods/g1029.jpg", drawAsJpeg(goodsPicture(hex(0xE3F2FD), hex(0x90CAF9), "婴儿湿巾", "柔宝"), goodsPictureSize, goodsPictureSize) },
            { "goods/g1030.jpg", drawAsJpeg(goodsPicture(hex(0xFFF3E0), hex(0xFFB74D), "奶瓶", "贝亲"), goodsPictureSize, goodsPictureSize) },
            { "goods/g1031.jpg", drawAsJpeg(goodsPicture(hex(0xE8F5E9), hex(0x81C784), "儿童牙刷", "贝亲"), goodsPictureSize, goodsPictureSize) },
            { "goods/g1032.jpg", drawAsJpeg(goodsPicture(hex(0xFCE4EC), hex(0xF48FB1), "婴儿洗衣液", "柔宝"), goodsPictureSize, goodsPictureSize) },
            { "goods/g1033.jpg", drawAsJpeg(goodsPicture(hex(0xEDE7F6), hex(0xB39DDB), "宝宝米粉", "禾谷"), goodsPictureSize, goodsPictureSize) },
            { "goods/g1034.jpg", drawAsJpeg(goodsPicture(hex(0xFFFDE7), hex(0xFFF176), "儿童餐具", "乐食"), goodsPictureSize, goodsPictureSize) },
            { "goods/g1035.jpg", drawAsJpeg(goodsPicture(hex(0xF7EEDC), hex(0xEBD5AE), "麒麟西瓜", "瓜农"), goodsPictureSize, goodsPictureSize) },
            { "goods/g1036.jpg", drawAsJpeg(goodsPicture(hex(0xE3F2FD), hex(0x90CAF9), "巨峰葡萄", "果园"), goodsPictureSize, goodsPictureSize) },
            { "goods/g3001.jpg", drawAsJpeg(goodsPicture(hex(0xFCE4EC), hex(0xC62828), "进口车厘子", "果园"), goodsPictureSize, goodsPictureSize) },
            { "goods/g3003.jpg", drawAsJpeg(goodsPicture(hex(0xFFF8E1), hex(0xFFCA28), "有机鸡蛋", "30枚"), goodsPictureSize, goodsPictureSize) },
            { "goods/g3005.jpg", drawAsJpeg(goodsPicture(hex(0xE0F7FA), hex(0x4DD0E1), "厨房纸巾", "洁家"), goodsPictureSize, goodsPictureSize) },
            { "goods/g3101.jpg", drawAsJpeg(goodsPicture(hex(0xFFF3E0), hex(0xFB8C00), "胡萝卜", "田园"), goodsPictureSize, goodsPictureSize) },
            { "goods/g3102.jpg", drawAsJpeg(goodsPicture(hex(0xF1F8E9), hex(0x9CCC65), "生菜", "田园"), goodsPictureSize, goodsPictureSize) },
            { "goods/g3103.jpg", drawAsJpeg(goodsPicture(hex(0xF3E5F5), hex(0xCE93D8), "酸奶", "牧场"), goodsPictureSize, goodsPictureSize) },
            { "goods/g3104.jpg", drawAsJpeg(goodsPicture(hex(0xFFFDE7), hex(0xFBC02D), "食用油", "金龙鱼"), goodsPictureSize, goodsPictureSize) },
            { "categories/fresh.jpg", drawAsJpeg(goodsPicture(hex(0x8BC34A), hex(0x3E8E2F), "生鲜", ""), goodsPictureSize, goodsPictureSize) },
            { "categories/grain.jpg", drawAsJpeg(goodsPicture(hex(0xF3C45A), hex(0xC98B2B), "粮油", ""), goodsPictureSize, goodsPictureSize) },
            { "categories/daily.jpg", drawAsJpeg(goodsPicture(hex(0x5DADE2), hex(0x2E6DA4), "日用", ""), goodsPictureSize, goodsPictureSize) },
            { "categories/clean.jpg", drawAsJpeg(goodsPicture(hex(0x4DB6AC), hex(0x00796B), "家居", ""), goodsPictureSize, goodsPictureSize) },
            { "categories/baby.jpg", drawAsJpeg(goodsPicture(hex(0xF48FB1), hex(0xC2185B), "母婴", ""), goodsPictureSize, goodsPictureSize) },
            { "comments/c1.jpg", drawAsJpeg(goodsPicture(hex(0xE3F2FD), hex(0x90CAF9), "晒图1", ""), goodsPictureSize, goodsPictureSize) },
            { "comments/c2.jpg", drawAsJpeg(goodsPicture(hex(0xFFF3E0), hex(0xFFB74D), "晒图2", ""), goodsPictureSize, goodsPictureSize) },
            { "comments/c3.jpg", drawAsJpeg(goodsPicture(hex(0xE8F5E9), hex(0x81C784), "晒图3", ""), goodsPictureSize, goodsPictureSize) },
            { "comments/c4.jpg", drawAsJpeg(goodsPicture(hex(0xFCE4EC), hex(0xF48FB1), "晒图4", ""), goodsPictureSize, goodsPictureSize) },
            { "comments/c5.jpg", drawAsJpeg(goodsPicture(hex(0xEDE7F6), hex(0xB39DDB), "晒图5", ""), goodsPictureSize, goodsPictureSize) },
            // The houses and new buildings of the demo listings.
            { "houses/h1.jpg", drawAsJpeg(housePhoto(hex(0x90A4AE), hex(0x546E7A), "两室一厅", "南北通透"), 600, 450) },
            { "houses/h1-2.jpg", drawAsJpeg(housePhoto(hex(0xBCAAA4), hex(0x8D6E63), "客厅", "采光好"), 600, 450) },
            { "houses/h2.jpg", drawAsJpeg(housePhoto(hex(0x80CBC4), hex(0x00897B), "三室两厅", "精装修"), 600, 450) },
            { "houses/h3.jpg", drawAsJpeg(housePhoto(hex(0xFFCC80), hex(0xEF6C00), "一室一厅", "近地铁"), 600, 450) },
            { "projects/p1.jpg", drawAsJpeg(housePhoto(hex(0x81D4FA), hex(0x0277BD), "湖光新城", "在售"), 600, 450) },
            { "projects/p1-2.jpg", drawAsJpeg(housePhoto(hex(0xA5D6A7), hex(0x2E7D32), "园林景观", "绿化率35%"), 600, 450) },
            { "projects/p2.jpg", drawAsJpeg(housePhoto(hex(0xCE93D8), hex(0x6A1B9A), "云栖府", "待售"), 600, 450) },
            { "projects/plan-a.jpg", drawAsJpeg(goodsPicture(hex(0xECEFF1), hex(0xB0BEC5), "A户型", "89㎡"), goodsPictureSize, goodsPictureSize) },
            { "projects/plan-b.jpg", drawAsJpeg(goodsPicture(hex(0xECEFF1), hex(0xB0BEC5), "B户型", "120㎡"), goodsPictureSize, goodsPictureSize) },
            { "slides/spring-market.jpg",
                drawAsJpeg(banner(hex(0x8BC34A), hex(0x3E8E2F), "春季生鲜节", "邻家生鲜 满59减10", 750, 300), 750, 300) },
            { "slides/groupon.jpg",
                drawAsJpeg(banner(hex(0xF7AD36), hex(0xEE6A4B), "邻里团购", "三人成团 天天低价", 750, 300), 750, 300) },
            { "slides/notice.jpg",
                drawAsJpeg(banner(hex(0x5DADE2), hex(0x2E6DA4), "小区停水通知", "周六 8:00-12:00 请提前储水", 750, 300),
                    750, 300) },
            // The notices' pictures.
            { "notice/fire.jpg",
                drawAsJpeg(banner(hex(0xEF5350), hex(0xC62828), "冬季消防安全", "安全用电 人走火灭", 750, 300), 750, 300) },
            // The issuers' logos on the coupons.
            { "logos/s01.jpg", drawAsJpeg(goodsPicture(hex(0x8BC34A), hex(0x3E8E2F), "生鲜", ""), goodsPictureSize, goodsPictureSize) },
            { "logos/s02.jpg", drawAsJpeg(goodsPicture(hex(0x5DADE2), hex(0x2E6DA4), "超市", ""), goodsPictureSize, goodsPictureSize) },
            { "logos/welfare.jpg", drawAsJpeg(goodsPicture(hex(0xF7AD36), hex(0xEE6A4B), "福利", ""), goodsPictureSize, goodsPictureSize) },
            { "logos/gift.jpg", drawAsJpeg(goodsPicture(hex(0xF48FB1), hex(0xC2185B), "礼包", ""), goodsPictureSize, goodsPictureSize) },
            { "slides/limit-buy.jpg",
                drawAsJpeg(banner(hex(0xEE6A4B), hex(0xC8412F), "限时抢", "每日十点", 188, 222), 188, 222) },
        };
        // Returns a reference to the static map, which lives until the program exits, so callers
        // may keep it.
        return drawn;
    }

}

// Answers the encoded bytes for a known path. A path not in the map, and a picture whose encoding
// failed and so is empty, both answer nullopt.
std::optional<std::string> DemoPictures::picture(const std::string& relativePath)
{
    auto& all = pictures();
    auto it = all.find(relativePath);
    if (it == all.end() || it->second.empty())
        return std::nullopt;
    return it->second;
}

// Forces the one-time rendering of every picture ahead of time, so the first request for a picture
// does not wait for it.
void DemoPictures::prepare() { pictures(); }

}
