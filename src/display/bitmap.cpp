// The 256-colour table and the window bitmap.
#include "display/bitmap.h"

#include "display/dialog_util.h"
#include "model/globals.h"
#include "model/services.h"
#include "model/utilities.h"
#include "platform/gfx/canvas.h"
#include "platform/ui/ui.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

// Fills table[0..255], so the table must hold 256 entries: 11 fixed colours, then the 6 x 6 x 6
// cube of steps of 51 without its 8 corners (208 entries, up to index 218), then a ramp with blue
// 191, then 10 fixed colours.
void set_palette256(std::uint32_t* table) {
    static const std::uint32_t low[11] = {
        gfx::rgb(0, 0, 0),       gfx::rgb(128, 0, 0),     gfx::rgb(0, 128, 0),
        gfx::rgb(128, 128, 0),   gfx::rgb(0, 0, 128),     gfx::rgb(128, 0, 128),
        gfx::rgb(0, 128, 128),   gfx::rgb(192, 192, 192), gfx::rgb(192, 220, 192),
        gfx::rgb(166, 202, 240), gfx::rgb(8, 40, 76)};
    static const std::uint32_t high[10] = {gfx::rgb(255, 251, 240), gfx::rgb(160, 160, 164),
                                           gfx::rgb(128, 128, 128), gfx::rgb(255, 0, 0),
                                           gfx::rgb(0, 255, 0),     gfx::rgb(255, 255, 0),
                                           gfx::rgb(0, 0, 255),     gfx::rgb(255, 0, 255),
                                           gfx::rgb(0, 255, 255),   gfx::rgb(255, 255, 255)};
    int k = 0;
    for (std::uint32_t c : low)
        table[k++] = c;
    const auto corner = [](int v) { return v == 0 || v == 255; };
    for (int r = 0; r <= 255; r += 51)
        for (int g = 0; g <= 255; g += 51)
            for (int b = 0; b <= 255; b += 51)
                if (!(corner(r) && corner(g) && corner(b))) table[k++] = gfx::rgb(r, g, b);
    // The ramp pairs green 127, 159, 191 and 223 with red 63 to 255 in steps of 32, 28 pairs, but
    // it stops at index 246: 219 + 27 = 246, so the pair red 255, green 223 is left out and the
    // high colours fill 246..255.
    for (int g = 127; g <= 223; g += 32)
        for (int r = 63; r <= 255 && k < 246; r += 32)
            table[k++] = gfx::rgb(r, g, 191);
    for (std::uint32_t c : high)
        table[k++] = c;
}

bool write_window_bitmap(const gfx::Canvas* canvas, int width, int height, const char* path,
                         std::string* error) {
    // Without a canvas or with a non-positive size, the file is written from a new canvas of that
    // size instead of the window's picture.
    if (!canvas || width <= 0 || height <= 0)
        return gfx::Canvas(width, height).save_bmp(path, error);
    return canvas->save_bmp(path, error, {width, height});
}

// Width comes out as one past the rightmost non-white column of any row and height as one past the
// lowest row holding a non-white pixel; both stay 0 on an all-white canvas. Only the low 24 bits
// are compared, so the top byte of a pixel never counts.
DrawnSize drawn_extent(const gfx::Canvas& canvas) {
    DrawnSize drawn;
    const int w = canvas.width();
    // Whether any of the pixels [from, to) of a row is not white: a whole block at a time.
    const auto drawn_in = [](const gfx::Colour* from, const gfx::Colour* to) {
        gfx::Colour any = 0;
        for (const gfx::Colour* p = from; p < to; ++p)
            any |= (*p ^ gfx::white) & 0xFFFFFFu;
        return any != 0;
    };
    // From the bottom row up, each row from its right end only to the widest drawn pixel found
    // so far, in blocks of 64 pixels: the lowest drawn row sets the height, and the rows above
    // it are read only right of the picture.
    constexpr int block = 64;
    for (int y = canvas.height() - 1; y >= 0; --y) {
        const gfx::Colour* row = canvas.pixels().data() + std::size_t(y) * std::size_t(w);
        // Example with w = 200 and no width found yet: the blocks are [136, 200), [72, 136), [8,
        // 72) and [0, 8). Once width is 150, a row above reads only [150, 200), since begin never
        // goes below the width already found.
        for (int end = w; end > drawn.width; end -= block) {
            const int begin = std::max(drawn.width, end - block);
            if (!drawn_in(row + begin, row + end)) continue;
            // The block holds a drawn pixel, so this walk from its right end stops inside the
            // block, at the rightmost drawn pixel.
            int x = end - 1;
            while (!drawn_in(row + x, row + x + 1))
                --x;
            drawn.width = x + 1;
            // Rows are visited bottom up, so the first row with a drawn pixel is the lowest one
            // and alone fixes the height.
            if (drawn.height == 0) drawn.height = y + 1;
            break;
        }
    }
    return drawn;
}

// Example: a client of 800 x 600 and a drawing reaching 900 x 300 give 908 x 600. The picture is
// never smaller than the client area and keeps a margin of 8 pixels past the drawing.
DrawnSize picture_size(const gfx::Canvas* canvas, int client_width, int client_height) {
    const DrawnSize client{std::abs(client_width), std::abs(client_height)};
    if (!canvas) return client;
    const DrawnSize drawn = drawn_extent(*canvas);
    constexpr int margin = 8;
    return {std::max(client.width, drawn.width + margin),
            std::max(client.height, drawn.height + margin)};
}

namespace {
// Result of the latest save_screen_bmp; it is reset at the start of each call, so a cancelled
// dialog also reads as not written.
bool last_bmp_written = false;
} // namespace

bool screen_bmp_written() {
    return last_bmp_written;
}

int save_screen_bmp() {
    SystemSettings& s = Systemsettings;
    last_bmp_written = false;
    // The model's name file proposes the name only when a model has been read (model_read 1).
    model::proposed_file_name(s.file_name, sizeof s.file_name,
                              Modelsettings.model_read == 1 ? Modelsettings.namefile : "", ".bmp");
    model::copy_text(s.file_title, sizeof s.file_title, "Output BMP File");
    if (save_file_dialog(s.file_name, s.file_title, s.initial_dir)) {
        // The wait cursor covers measuring and writing the picture; the former cursor comes back
        // after success and failure alike.
        const ui::Cursor before = ui::cursor();
        ui::set_cursor(ui::Cursor::wait);
        const ui::Size client = ui::client_size();
        const DrawnSize size = picture_size(Progdisplay.canvas_dc, client.width, client.height);
        std::string cause;
        last_bmp_written = write_window_bitmap(Progdisplay.canvas_dc, size.width, size.height,
                                               s.file_name, &cause);
        if (!last_bmp_written)
            display::ask("Cannot open file " + std::string(s.file_name) + "\n" + cause + ".",
                         "Message", ui::mb_ok | ui::mb_iconinformation);
        else
            set_status_line(("Bitmap written: " + std::string(s.file_name)).c_str());
        ui::set_cursor(before);
    }
    // These run whether the dialog was confirmed or cancelled, so the window is always repainted
    // with the model shown as displayed, and 552 is returned in every case.
    Progdisplay.model_displayed = 1;
    ui::invalidate();
    return 552;
}
