/*
 * Bakes a TrueType file into a one-byte-per-texel atlas and lays out text from the resulting
 * advances. Load fills the atlas, the glyph boxes and the metrics together; Glyph then scales a
 * baked box to the wanted size. Measuring and wrapping take only a FontMetrics, and both walk text
 * with Next and Advance, so they agree on what counts as one character.
 */
#include "render/font.h"

#include <fstream>
#include <iterator>

#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#endif
#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb/stb_truetype.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace pd::render {
namespace {

// Steps over one character: a whole UTF-8 sequence counts as one.
size_t Next(std::string_view s, size_t i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    // The lead byte's high bits give the length: 0xE2 >> 4 is 14, so three bytes. A stray
    // continuation byte counts as one, and the clamp below stops a cut-off sequence at the end of
    // the text.
    size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
    return std::min(s.size(), i + n);
}

float Advance(const FontMetrics& m, std::string_view s, size_t i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    return m.advance[FontMetrics::Index(c < 0x80 ? c : '?')];
}

}  // namespace

float MeasureText(const FontMetrics& m, std::string_view text, float size) {
    float w = 0.f;
    // Trailing spaces count here, unlike in a TextLine's width.
    for (size_t i = 0; i < text.size(); i = Next(text, i)) w += Advance(m, text, i);
    return w * size;
}

std::vector<TextLine> LayoutText(const FontMetrics& m, std::string_view text, float size, float maxWidth) {
    std::vector<TextLine> lines;
    size_t start = 0;
    // Each pass handles one paragraph, so empty text gives one empty line and "a\n" gives two
    // lines.
    while (true) {
        size_t nl = text.find('\n', start);
        std::string_view para = text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
        // Greedy word wrap inside one paragraph.
        TextLine cur{start, start, 0.f};
        float pen = 0.f;  // width up to the end of the last character placed
        size_t i = 0;
        bool empty = true;
        while (i < para.size()) {
            if (para[i] == ' ') {
                pen += Advance(m, para, i) * size;
                ++i;
                continue;
            }
            size_t j = i;
            float word = 0.f;
            while (j < para.size() && para[j] != ' ') {
                word += Advance(m, para, j) * size;
                j = Next(para, j);
            }
            // With 5-pixel characters and maxWidth 40, "aaa bb cc" reaches 35 after the second
            // space; "cc" would make 45, so it starts a new line and the first ends at byte 6 with
            // width 30.
            if (!empty && maxWidth > 0.f && pen + word > maxWidth) {
                lines.push_back(cur);
                cur = {start + i, start + i, 0.f};
                pen = 0.f;
            }
            pen += word;
            cur.end = start + j;
            cur.width = pen;
            empty = false;
            i = j;
        }
        if (empty) cur.end = cur.begin;
        lines.push_back(cur);
        if (nl == std::string_view::npos) break;
        start = nl + 1;
    }
    return lines;
}

bool Font::Load(const std::string& path, float bakePixels) {
    // Cleared first, so a failed reload reports not loaded.
    loaded_ = false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::vector<unsigned char> ttf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (ttf.empty()) return false;
    stbtt_fontinfo info;
    if (!stbtt_InitFont(&info, ttf.data(), stbtt_GetFontOffsetForIndex(ttf.data(), 0))) return false;

    bake_ = bakePixels;
    w_ = 512;
    h_ = 512;
    atlas_.assign(size_t(w_) * h_, 0);
    // Glyphs go below a 4-texel white strip used by solid shapes.
    const int pad = 4;
    stbtt_bakedchar chars[FontMetrics::kCount];
    if (stbtt_BakeFontBitmap(ttf.data(), 0, bake_, atlas_.data() + size_t(pad) * w_, w_, h_ - pad, FontMetrics::kFirst,
                             FontMetrics::kCount, chars) == 0)
        return false;
    for (int y = 0; y < pad; ++y)
        for (int x = 0; x < pad; ++x) atlas_[size_t(y) * w_ + x] = 255;
    float scale = stbtt_ScaleForPixelHeight(&info, bake_);
    int asc, desc, gap;
    stbtt_GetFontVMetrics(&info, &asc, &desc, &gap);
    // Dividing by the bake size gives values for size 1: at 48 pixels, ascent 1600 and descent
    // -400 become 0.8 and -0.2.
    metrics_.ascent = asc * scale / bake_;
    metrics_.descent = desc * scale / bake_;
    metrics_.lineGap = gap * scale / bake_;
    for (int i = 0; i < FontMetrics::kCount; ++i) {
        const stbtt_bakedchar& c = chars[i];
        // The glyphs were baked into memory starting `pad` rows down, so their rows are shifted to
        // count from the atlas top.
        baked_[i] = {float(c.x0), float(c.y0 + pad), float(c.x1), float(c.y1 + pad), c.xoff, c.yoff, c.xadvance};
        metrics_.advance[i] = c.xadvance / bake_;
    }
    loaded_ = true;
    return true;
}

GlyphQuad Font::Glyph(int index, float size) const {
    // Needs a successful Load and an index from 0 to kCount - 1, as nothing is checked here.
    const Baked& b = baked_[index];
    float s = size / bake_;
    return {b.xoff * s,
            b.yoff * s,
            (b.xoff + (b.x1 - b.x0)) * s,
            (b.yoff + (b.y1 - b.y0)) * s,
            b.x0 / w_,
            b.y0 / h_,
            b.x1 / w_,
            b.y1 / h_,
            b.xadvance * s};
}

}  // namespace pd::render
