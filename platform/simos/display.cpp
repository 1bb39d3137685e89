// The display of the simulated terminal: a monochrome framebuffer drawn with
// GNU Unifont (GBK texts converted with iconv), and a shadow of the text
// cells that records what was printed where, in ink or inverse.
#include <iconv.h>
#include <png.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "internal.h"
#include "qzlib.h"

namespace simos {
namespace {

const int kBuffWidth = 160;  // layout of the save buffer: always 160 x 160
const int kBuffCells = 20 * 10;

// One text cell of the shadow. A two-byte character takes two neighbouring
// cells, its first byte in the left one (kLead) and its second in the right
// one (kTrail), so that a row read left to right decodes in step.
enum CellPart : unsigned char { kSingle = 0, kLead = 1, kTrail = 2 };

struct Cell {
    unsigned char ch = ' ';
    bool inverse = false;
    bool text = false;
    CellPart part = kSingle;
};

struct Display {
    int width = 160, height = 160, cols = 20, rows = 10;
    std::vector<unsigned char> px;  // 1 = ink
    std::vector<Cell> cells;
    int font_size = 16;
    int cur_x = 0, cur_y = 0;
    bool cursor_shown = false;
    uint32 input_mode = 0;
    std::vector<unsigned char> os_saved;  // _SaveScreen's own buffer
    std::string font_path;
    std::map<uint32_t, std::string> glyphs;  // code point -> hex bitmap
};

Display& D() {
    static Display d;
    return d;
}

bool LoadFont(const std::string& path, std::string* error) {
    Display& d = D();
    if (d.font_path == path && !d.glyphs.empty()) return true;
    std::ifstream in(path);
    if (!in) {
        *error = "cannot read the font " + path + " (install Debian's unifont package)";
        return false;
    }
    d.glyphs.clear();
    std::string line;
    while (std::getline(in, line)) {
        size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        uint32_t cp = (uint32_t)strtoul(line.substr(0, colon).c_str(), nullptr, 16);
        if (cp > 0xFFFF) continue;
        d.glyphs[cp] = line.substr(colon + 1);
    }
    if (d.glyphs.empty()) {
        *error = "the font " + path + " holds no glyphs";
        return false;
    }
    d.font_path = path;
    return true;
}

// Code point of one GBK character (one or two bytes); '?' when it has none.
uint32_t GbkToUnicode(const unsigned char* s, int len) {
    static iconv_t cd = iconv_open("UTF-32LE", "GBK");
    if (len == 1) return s[0] < 0x80 ? s[0] : '?';
    if (cd == (iconv_t)-1) return '?';
    char in[2] = {(char)s[0], (char)s[1]};
    unsigned char out[8];
    char* ip = in;
    char* op = (char*)out;
    size_t il = 2, ol = sizeof out;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &ip, &il, &op, &ol) == (size_t)-1 || ol != 4) return '?';
    return out[0] | (out[1] << 8) | (out[2] << 16) | ((uint32_t)out[3] << 24);
}

void Put(int x, int y, bool ink) {
    Display& d = D();
    if (x < 0 || y < 0 || x >= d.width || y >= d.height) return;
    d.px[y * d.width + x] = ink ? 1 : 0;
}

bool Get(int x, int y) {
    Display& d = D();
    if (x < 0 || y < 0 || x >= d.width || y >= d.height) return false;
    return d.px[y * d.width + x] != 0;
}

Cell* CellAt(int col, int row) {
    Display& d = D();
    if (col < 0 || row < 0 || col >= d.cols || row >= d.rows) return nullptr;
    return &d.cells[row * d.cols + col];
}

// Value of a hex digit of the font's bitmaps (0 for anything else).
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return 0;
}

// Draws one glyph cell of `cells` character columns (1 or 2) at (x, y);
// returns the width drawn in pixels.
int DrawGlyph(int x, int y, uint32_t cp, int cells, int size, bool inverse) {
    Display& d = D();
    auto it = d.glyphs.find(cp);
    if (it == d.glyphs.end()) it = d.glyphs.find('?');
    static const std::string none;
    const std::string& hex = it == d.glyphs.end() ? none : it->second;
    int gw = hex.size() >= 64 ? 16 : 8;  // glyph width in the font
    int cw = (cells * 8) * size / 16;    // width drawn
    for (int row = 0; row < size; ++row) {
        int srow = row * 16 / size;
        for (int col = 0; col < cw; ++col) {
            int scol = col * (cells * 8) / cw;
            bool on = false;
            if (scol < gw && !hex.empty()) {
                int digit = srow * (gw / 4) + scol / 4;
                if ((size_t)digit < hex.size()) {
                    int v = HexDigit(hex[digit]);
                    on = (v >> (3 - scol % 4)) & 1;
                }
            }
            int px = x + col, py = y + row;
            if (px >= 0 && py >= 0 && px < d.width && py < d.height)
                d.px[py * d.width + px] = inverse ? !on : on;
        }
    }
    return cw;
}

// Empties a cell (keeping its inverse mark). A two-byte character of which
// one half is emptied or overwritten loses the other half too: half a
// character would pair with its neighbour and garble the row.
void BreakCell(int col, int row) {
    Cell* c = CellAt(col, row);
    if (!c) return;
    Cell* other = c->part == kLead    ? CellAt(col + 1, row)
                  : c->part == kTrail ? CellAt(col - 1, row)
                                      : nullptr;
    bool inverse = c->inverse;
    *c = Cell();
    c->inverse = inverse;
    if (other && other->part != kSingle) {
        other->part = kSingle;
        other->ch = ' ';
    }
}

void SetCell(int col, int row, unsigned char ch, CellPart part, bool inverse) {
    Cell* c = CellAt(col, row);
    if (!c) return;
    BreakCell(col, row);
    c->ch = ch;
    c->part = part;
    c->inverse = inverse;
    c->text = true;
}

// Prints GBK text at pixel (x, y); colour 0 prints inverse. In the text
// shadow every character goes to the cell nearest to where its pixels
// start, so that a text drawn from inside a cell (a title centred by
// pixels) reads as the screen shows it; characters of one text never
// overlap there, even in the narrower 12-pixel font.
void PrintText(int x, int y, const char* text, int color, int size) {
    if (!text) return;
    bool inverse = color == 0;
    const unsigned char* s = (const unsigned char*)text;
    int row = (y + 8) / 16;
    int px = x;
    int next = 0;  // first cell after the previous character of this text
    bool first = true;
    while (*s) {
        int len = (s[0] >= 0x81 && s[0] <= 0xFE && s[1] >= 0x40) ? 2 : 1;
        uint32_t cp = GbkToUnicode(s, len);
        int col = (px + 4) / 8;
        if (!first && col < next) col = next;
        px += DrawGlyph(px, y, cp, len, size, inverse);
        if (len == 2) {
            SetCell(col, row, s[0], kLead, inverse);
            if (CellAt(col + 1, row)) {
                SetCell(col + 1, row, s[1], kTrail, inverse);
            } else if (Cell* c = CellAt(col, row)) {
                c->ch = ' ';  // cut at the right edge: no half character
                c->part = kSingle;
            }
        } else {
            SetCell(col, row, s[0], kSingle, inverse);
        }
        next = col + len;
        first = false;
        s += len;
    }
}

// True when the cell lies wholly inside the pixel rectangle.
bool CellInside(int col, int row, int x0, int y0, int x1, int y1) {
    return col * 8 >= x0 && col * 8 + 7 <= x1 && row * 16 >= y0 && row * 16 + 15 <= y1;
}

// Cells lying wholly inside the pixel rectangle.
template <class F>
void ForCellsIn(int x0, int y0, int x1, int y1, F f) {
    Display& d = D();
    for (int row = 0; row < d.rows; ++row)
        for (int col = 0; col < d.cols; ++col)
            if (CellInside(col, row, x0, y0, x1, y1)) f(d.cells[row * d.cols + col]);
}

void Order(int& a, int& b) {
    if (a > b) std::swap(a, b);
}

void Line(int x0, int y0, int x1, int y1, bool ink) {
    int dx = abs(x1 - x0), dy = -abs(y1 - y0);
    int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    for (int guard = 0; guard < 4096; ++guard) {
        Put(x0, y0, ink);
        if (x0 == x1 && y0 == y1) break;
        int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
}

void FillRect(int x0, int y0, int x1, int y1, bool ink) {
    Order(x0, x1);
    Order(y0, y1);
    Display& d = D();
    int left = std::max(x0, 0), right = std::min(x1, d.width - 1);
    for (int y = std::max(y0, 0); y <= std::min(y1, d.height - 1) && left <= right; ++y)
        memset(&d.px[y * d.width + left], ink ? 1 : 0, right - left + 1);
    // A filled box hides the text under it: its cells are empty, inverse
    // when the box is ink.
    for (int row = 0; row < d.rows; ++row)
        for (int col = 0; col < d.cols; ++col)
            if (CellInside(col, row, x0, y0, x1, y1)) {
                BreakCell(col, row);
                d.cells[row * d.cols + col].inverse = ink;
            }
}

// ---- routines ----
void ClearScreenR() {
    Display& d = D();
    std::fill(d.px.begin(), d.px.end(), 0);
    std::fill(d.cells.begin(), d.cells.end(), Cell());
}
void PrintfxyR(_GuiStrStru* s) { PrintText(s->x, s->y, s->str, s->color, D().font_size); }
void Printfxy12R(_GuiStrStru* s) { PrintText(s->x, s->y, s->str, s->color, 12); }
void XorR(_GuiStrStru* s) {
    int x0 = s->x, y0 = s->y, x1 = s->x1, y1 = s->y1;
    Order(x0, x1);
    Order(y0, y1);
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) Put(x, y, !Get(x, y));
    ForCellsIn(x0, y0, x1, y1, [](Cell& c) { c.inverse = !c.inverse; });
}
void LineR(_GuiStrStru* s) { Line(s->x, s->y, s->x1, s->y1, s->color != 0); }
void RectangleR(_GuiStrStru* s) {
    bool ink = s->color != 0;
    Line(s->x, s->y, s->x1, s->y, ink);
    Line(s->x1, s->y, s->x1, s->y1, ink);
    Line(s->x1, s->y1, s->x, s->y1, ink);
    Line(s->x, s->y1, s->x, s->y, ink);
}
void RectangleFillR(_GuiStrStru* s) { FillRect(s->x, s->y, s->x1, s->y1, s->color != 0); }
void PointR(_GuiStrStru* s) { Put(s->x, s->y, s->color != 0); }

uint8 MessageBoxR(_GuiStrStru* s) {
    detail::LogEvent(std::string("system message box: ") + (s->str ? s->str : ""));
    return 1;
}

void SaveTo(uint8* buff) {
    Display& d = D();
    memset(buff, 0, SCREEN_BUFF_SIZE);
    for (int y = 0; y < d.height; ++y)
        for (int x = 0; x < d.width; ++x)
            if (d.px[y * d.width + x]) buff[(y * kBuffWidth + x) / 8] |= 0x80 >> (x % 8);
    uint8* cells = buff + kBuffWidth * 160 / 8;
    for (int i = 0; i < d.cols * d.rows && i < kBuffCells; ++i) {
        cells[2 * i] = d.cells[i].ch;
        cells[2 * i + 1] =
            (d.cells[i].text ? 1 : 0) | (d.cells[i].inverse ? 2 : 0) | (d.cells[i].part << 2);
    }
}

void RestoreFrom(const uint8* buff) {
    Display& d = D();
    for (int y = 0; y < d.height; ++y)
        for (int x = 0; x < d.width; ++x)
            d.px[y * d.width + x] = (buff[(y * kBuffWidth + x) / 8] >> (7 - x % 8)) & 1;
    const uint8* cells = buff + kBuffWidth * 160 / 8;
    for (int i = 0; i < d.cols * d.rows && i < kBuffCells; ++i) {
        d.cells[i].ch = cells[2 * i];
        d.cells[i].text = cells[2 * i + 1] & 1;
        d.cells[i].inverse = (cells[2 * i + 1] & 2) != 0;
        d.cells[i].part = (CellPart)((cells[2 * i + 1] >> 2) & 3);
    }
}

void SaveScreenToBuffR(uint8* buff) {
    if (buff) SaveTo(buff);
}
void RestoreBuffToScreenR(uint8* buff) {
    if (buff) RestoreFrom(buff);
}
void SaveScreenR() {
    D().os_saved.assign(SCREEN_BUFF_SIZE, 0);
    SaveTo(D().os_saved.data());
}
void RestoreScreenR() {
    if (D().os_saved.size() == SCREEN_BUFF_SIZE) RestoreFrom(D().os_saved.data());
}
void SetInputModeR(uint32 mode) { D().input_mode = mode; }
void DisInputModeR(uint32) {}
void ToxyR(uint8 x, uint8 y) {
    D().cur_x = x;
    D().cur_y = y;
}
void HideCurR() { D().cursor_shown = false; }
void ShowCurR() { D().cursor_shown = true; }
void GetCursorR(uint8* x, uint8* y) {
    if (x) *x = (uint8)D().cur_x;
    if (y) *y = (uint8)D().cur_y;
}
void SetFrontSizeR(uint8 size) { D().font_size = (size == 12) ? 12 : 16; }
uint8 GetFronSizeR() { return (uint8)D().font_size; }

}  // namespace

namespace detail {

bool ResetDisplay(const Config& config, std::string* error) {
    if (!LoadFont(config.font, error)) return false;
    Display& d = D();
    d.cols = config.cols;
    d.rows = config.rows;
    d.width = config.cols * 8;
    d.height = config.rows * 16;
    d.px.assign(d.width * d.height, 0);
    d.cells.assign(d.cols * d.rows, Cell());
    d.font_size = 16;
    d.cur_x = d.cur_y = 0;
    d.cursor_shown = false;
    d.os_saved.clear();
    return true;
}

void RegisterDisplay() {
    // The routines behind the special wrappers take a request record.
    Register(qzsvc::_ClearScreen, (void*)&ClearScreenR);
    Register(qzsvc::_Printfxy, (void*)&PrintfxyR);
    Register(qzsvc::_LCMXorDataXY, (void*)&XorR);
    Register(qzsvc::_GUIHLine, (void*)&LineR);
    Register(qzsvc::_GUIVLine, (void*)&LineR);
    Register(qzsvc::_GUILine, (void*)&LineR);
    Register(qzsvc::_GUIRectangle, (void*)&RectangleR);
    Register(qzsvc::_GUIRectangleFill, (void*)&RectangleFillR);
    Register(qzsvc::_GUIPoint, (void*)&PointR);
    Register(qzsvc::_Printfxy12, (void*)&Printfxy12R);
    Register(qzsvc::_SaveScreenToBuff, (void*)&SaveScreenToBuffR);
    Register(qzsvc::_RestoreBuffToScreen, (void*)&RestoreBuffToScreenR);
    Register(qzsvc::_SetFrontSize, (void*)&SetFrontSizeR);
    Impl<qzsvc::_MessageBox>(&MessageBoxR);
    Impl<qzsvc::_SaveScreen>(&SaveScreenR);
    Impl<qzsvc::_RestoreScreen>(&RestoreScreenR);
    Impl<qzsvc::_SetInputMode>(&SetInputModeR);
    Impl<qzsvc::_DisInputMode>(&DisInputModeR);
    Impl<qzsvc::_toxy>(&ToxyR);
    Impl<qzsvc::_HideCur>(&HideCurR);
    Impl<qzsvc::_ShowCur>(&ShowCurR);
    Impl<qzsvc::_GetCursor>(&GetCursorR);
    Impl<qzsvc::_GetFronSize>(&GetFronSizeR);
}

}  // namespace detail

int Width() { return D().width; }
int Height() { return D().height; }
bool Pixel(int x, int y) { return Get(x, y); }

TextScreen Text() {
    Display& d = D();
    TextScreen t;
    t.cols = d.cols;
    t.rows = d.rows;
    for (int row = 0; row < d.rows; ++row) {
        std::string text(d.cols, ' '), inv(d.cols, ' ');
        for (int col = 0; col < d.cols; ++col) {
            const Cell& c = d.cells[row * d.cols + col];
            if (c.inverse) inv[col] = '#';
            if (c.text) {
                text[col] = (char)c.ch;
                continue;
            }
            if (c.inverse) continue;
            // No text: show lines drawn through the cell.
            bool h = false, v = false;
            for (int y = 0; y < 16 && !h; ++y) {
                int run = 0;
                for (int x = 0; x < 8; ++x) run = Get(col * 8 + x, row * 16 + y) ? run + 1 : 0;
                h = run >= 6;
            }
            for (int x = 0; x < 8 && !v; ++x) {
                int run = 0, best = 0;
                for (int y = 0; y < 16; ++y) {
                    run = Get(col * 8 + x, row * 16 + y) ? run + 1 : 0;
                    best = std::max(best, run);
                }
                v = best >= 12;
            }
            text[col] = h && v ? '+' : h ? '-' : v ? '|' : ' ';
        }
        t.text.push_back(text);
        t.inverse.push_back(inv);
    }
    return t;
}

std::string GbkToUtf8(const std::string& gbk) {
    static iconv_t cd = iconv_open("UTF-8", "GBK");
    std::string utf8(gbk.size() * 3 + 4, '\0');
    char* ip = const_cast<char*>(gbk.data());
    char* op = &utf8[0];
    size_t il = gbk.size(), ol = utf8.size();
    while (il > 0) {
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        if (iconv(cd, &ip, &il, &op, &ol) == (size_t)-1) {
            *op++ = '?';  // half a character at the edge, or no GBK code
            --ol;
            ++ip;
            --il;
        }
    }
    utf8.resize(op - utf8.data());
    return utf8;
}

std::string RenderText(const TextScreen& screen) {
    std::string out = "+" + std::string(screen.cols, '-') + "+\n";
    for (int row = 0; row < screen.rows; ++row) {
        out += "|" + GbkToUtf8(screen.text[row]) + "|\n";
        if (screen.inverse[row].find('#') != std::string::npos) {
            std::string marks = screen.inverse[row];
            for (char& c : marks) c = c == '#' ? '^' : ' ';
            out += " " + marks + "\n";
        }
    }
    out += "+" + std::string(screen.cols, '-') + "+\n";
    return out;
}

bool WritePng(const std::string& path, int scale, std::string* error) {
    Display& d = D();
    const int factor = scale < 1 ? 1 : scale;
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) {
        *error = "cannot write " + path;
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        fclose(f);
        *error = "cannot encode " + path;
        return false;
    }
    png_init_io(png, f);
    const int w = d.width * factor, h = d.height * factor;
    png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<unsigned char> row(w * 3);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            bool ink = Get(x / factor, y / factor);
            // dark ink on the pale green of a reflective LCD
            row[3 * x] = ink ? 0x1E : 0xC4;
            row[3 * x + 1] = ink ? 0x2A : 0xD6;
            row[3 * x + 2] = ink ? 0x1E : 0xB0;
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    fclose(f);
    return true;
}

}  // namespace simos
