// Text: a font baked once into an alpha atlas with stb_truetype, and the
// layout (widths, line breaks) that does not need GL or the font file.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pd::render {

// Glyph metrics of the printable ASCII range, in pixels at size 1.
struct FontMetrics {
    static constexpr int kFirst = 32, kCount = 95;
    std::array<float, kCount> advance{};
    float ascent = 0.8f;
    float descent = -0.2f;
    float lineGap = 0.f;
    float lineHeight() const { return ascent - descent + lineGap; }
    // Any byte outside the range (and every UTF-8 sequence) lays out as '?'.
    static int Index(unsigned char c) { return (c >= kFirst && c < kFirst + kCount) ? c - kFirst : '?' - kFirst; }
};

struct TextLine {
    size_t begin = 0, end = 0;  // bytes of the text, trailing spaces excluded
    float width = 0.f;
};

// Width of a run at `size` pixels; a UTF-8 sequence counts as one '?'.
float MeasureText(const FontMetrics& m, std::string_view text, float size);
// Lines at `size` pixels: breaks at '\n' and, with maxWidth > 0, before the word
// that would overflow (a word wider than maxWidth keeps a line to itself).
std::vector<TextLine> LayoutText(const FontMetrics& m, std::string_view text, float size, float maxWidth);

struct GlyphQuad {
    float x0, y0, x1, y1;  // pixels relative to the pen on the baseline, y down
    float u0, v0, u1, v1;
    float advance;
};

class Font {
public:
    // Reads and bakes the TTF; false (and nothing baked) when it can't.
    bool Load(const std::string& path, float bakePixels = 48.f);
    bool loaded() const { return loaded_; }
    const FontMetrics& metrics() const { return metrics_; }
    // The atlas: one byte of coverage per texel; a white block at the top left
    // lets solid shapes share the texture.
    int atlasWidth() const { return w_; }
    int atlasHeight() const { return h_; }
    const std::vector<uint8_t>& atlas() const { return atlas_; }
    // A glyph at `size` pixels (index from FontMetrics::Index).
    GlyphQuad Glyph(int index, float size) const;

private:
    bool loaded_ = false;
    FontMetrics metrics_;
    float bake_ = 48.f;
    int w_ = 0, h_ = 0;
    std::vector<uint8_t> atlas_;
    struct Baked {
        float x0, y0, x1, y1, xoff, yoff, xadvance;
    };
    std::array<Baked, FontMetrics::kCount> baked_{};
};

}  // namespace pd::render
