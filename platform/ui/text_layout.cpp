/*
 * Turns styled text into positioned lines and runs. ParseRichText splits tagged text into spans of
 * one style; LayoutText cuts the spans into clusters, groups those into tokens that should stay
 * together, fills lines greedily and then places the lines in the rectangle. Widths and heights
 * come from the FontMetrics passed in, and FontMetrics::Current() hands out the installed one or a
 * shared fallback. The functions that read UTF-8 share one decoder, DecodeOne, so lengths, offsets
 * and layout indexes count code points the same way, malformed bytes included.
 */
#include "platform/ui/text_layout.h"

#include <algorithm>
#include <cstdlib>

namespace engine {

// ---------------------------------------------------------------- UTF-8

namespace {
// Decodes one code point at s[i], advancing i; malformed input yields U+FFFD.
char32_t DecodeOne(std::string_view s, size_t& i) {
  unsigned char c = static_cast<unsigned char>(s[i]);
  // The high bits of the lead byte give the length; 0 marks a continuation byte or an invalid
  // lead. Callers must pass i below s.size().
  int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
  if (len == 0 || i + len > s.size()) {
    ++i;
    return 0xFFFD;
  }
  // The mask keeps the payload bits of the lead byte, and each continuation byte adds six more: E2
  // 82 AC gives 0x2, then 0x82, then 0x20AC.
  char32_t cp = len == 1 ? c : c & (0xFF >> (len + 1));
  for (int k = 1; k < len; ++k) {
    unsigned char cc = static_cast<unsigned char>(s[i + k]);
    if ((cc >> 6) != 2) {
      // Skips just the lead byte, so the byte that broke the sequence is decoded afresh and an
      // ASCII character after a cut-off sequence survives.
      ++i;
      return 0xFFFD;
    }
    cp = (cp << 6) | (cc & 0x3F);
  }
  // Smallest value each length may encode, indexed by length. C0 80 decodes to 0, below the
  // two-byte minimum 0x80, so it is rejected as overlong; its two bytes are consumed together and
  // give a single U+FFFD.
  static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
  i += len;
  if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0xFFFD;
  return cp;
}
}  // namespace

std::vector<char32_t> DecodeUtf8(std::string_view s) {
  std::vector<char32_t> out;
  // A code point takes at least one byte, so the byte count is an upper bound.
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) out.push_back(DecodeOne(s, i));
  return out;
}

// The size of the value picks the length, with six bits in each continuation byte: U+00E9 becomes
// C3 A9.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::string EncodeUtf8(const std::u32string& cps) {
  std::string out;
  for (char32_t cp : cps) AppendUtf8(out, cp);
  return out;
}

size_t Utf8Length(std::string_view s) {
  size_t n = 0;
  for (size_t i = 0; i < s.size(); ++n) DecodeOne(s, i);
  return n;
}

// Walks from the start, so the cost grows with index. In "aéb" index 2 gives byte 3, because é
// takes two bytes.
size_t Utf8Offset(std::string_view s, size_t index) {
  size_t i = 0;
  for (size_t n = 0; n < index && i < s.size(); ++n) DecodeOne(s, i);
  return i;
}

// Besides accents, the zero width joiner U+200D and the variation selectors FE00 to FE0F count as
// marks, so they stay in the cluster of the character before them.
bool IsCombiningMark(char32_t c) {
  return (c >= 0x0300 && c <= 0x036F) || (c >= 0x1AB0 && c <= 0x1AFF) || (c >= 0x1DC0 && c <= 0x1DFF) ||
         (c >= 0x20D0 && c <= 0x20FF) || (c >= 0xFE20 && c <= 0xFE2F) || c == 0x0E31 ||
         (c >= 0x0E34 && c <= 0x0E3A) || (c >= 0x0E47 && c <= 0x0E4E) ||  // Thai vowels above/below, tone marks
         c == 0x0EB1 || (c >= 0x0EB4 && c <= 0x0EBC) || (c >= 0x0EC8 && c <= 0x0ECD) ||  // Lao
         (c >= 0x3099 && c <= 0x309A) || c == 0x200D || (c >= 0xFE00 && c <= 0xFE0F);
}

// The ranges overlap with other classes: the ideographic space U+3000 is wide, and so are the kana
// voicing marks 3099 and 309A, which IsCombiningMark accepts too. The order in which callers test
// the classes therefore matters.
bool IsWideChar(char32_t c) {
  return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0x303E) || (c >= 0x3041 && c <= 0x33FF) ||
         (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xA960 && c <= 0xA97F) ||
         (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) ||
         (c >= 0xFF00 && c <= 0xFF60) || (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
}

namespace {
bool IsThai(char32_t c) { return c >= 0x0E00 && c <= 0x0E7F; }
// Korean writes spaces between words and breaks lines there, not inside a
// word, so Hangul joins words like Latin letters do.
bool IsHangul(char32_t c) {
  return (c >= 0x1100 && c <= 0x11FF) || (c >= 0x3130 && c <= 0x318F) || (c >= 0xA960 && c <= 0xA97F) ||
         (c >= 0xAC00 && c <= 0xD7AF);
}
// A character that is a place to break on each side.
bool BreaksAround(char32_t c) { return (IsWideChar(c) && !IsHangul(c)) || IsThai(c); }
bool IsSpace(char32_t c) { return c == ' ' || c == '\t' || c == 0x3000; }
}  // namespace

// ---------------------------------------------------------------- metrics

namespace {
// Borrowed: whoever installs metrics must keep them alive until others, or null, are installed.
FontMetrics* g_metrics = nullptr;
}

FontMetrics& FontMetrics::Current() {
  static FallbackFontMetrics fallback;
  return g_metrics ? *g_metrics : fallback;
}
void FontMetrics::Install(FontMetrics* metrics) { g_metrics = metrics; }

float FallbackFontMetrics::Measure(std::string_view utf8, float size, bool bold) {
  float w = 0;
  for (size_t i = 0; i < utf8.size();) {
    char32_t c = DecodeOne(utf8, i);
    // Marks are tested before wide characters so that kana voicing marks add nothing, and wide
    // characters before spaces so that U+3000 takes a full em, not 0.3.
    if (IsCombiningMark(c)) continue;
    if (IsWideChar(c))
      w += 1.0f;
    else if (IsSpace(c))
      w += 0.3f;
    else
      w += bold ? 0.6f : 0.55f;
  }
  return w * size;
}

// ---------------------------------------------------------------- rich text

namespace {
// Matches the exact, case-sensitive name and leaves out untouched when there is no match.
bool NamedColor(std::string_view name, Color& out) {
  struct Named {
    const char* name;
    Color c;
  };
  static const Named kNames[] = {
      {"white", {1, 1, 1, 1}},       {"black", {0, 0, 0, 1}},        {"red", {1, 0, 0, 1}},
      {"green", {0, 0.5f, 0, 1}},    {"lime", {0, 1, 0, 1}},         {"blue", {0, 0, 1, 1}},
      {"yellow", {1, 0.92f, 0.016f, 1}}, {"orange", {1, 0.647f, 0, 1}}, {"grey", {0.5f, 0.5f, 0.5f, 1}},
      {"gray", {0.5f, 0.5f, 0.5f, 1}}, {"cyan", {0, 1, 1, 1}},        {"magenta", {1, 0, 1, 1}},
  };
  for (auto& n : kNames)
    if (name == n.name) {
      out = n.c;
      return true;
    }
  return false;
}

std::string_view Unquote(std::string_view v) {
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) return v.substr(1, v.size() - 2);
  return v;
}
}  // namespace

// Scans once, collecting literal text in pending and keeping the open tags on a stack with the
// style each one replaced. An opening tag that is never closed keeps its style to the end of the
// text.
std::vector<StyledSpan> ParseRichText(std::string_view text, const TextStyle& base, bool richText) {
  std::vector<StyledSpan> spans;
  std::vector<std::pair<std::string, TextStyle>> stack;  // open tag name, style before it
  TextStyle cur = base;
  std::string pending;
  // Must run before cur changes, since pending belongs to the old style. Text with the same style
  // as the last span is joined to it, so "a<b></b>b" yields one span "ab".
  auto flush = [&] {
    if (pending.empty()) return;
    if (!spans.empty() && spans.back().style == cur)
      spans.back().text += pending;
    else
      spans.push_back({pending, cur});
    pending.clear();
  };
  size_t i = 0;
  while (i < text.size()) {
    if (richText && text[i] == '<') {
      size_t close = text.find('>', i + 1);
      // Limits the text between the brackets to 39 bytes; a '>' further away does not make this
      // '<' a tag.
      if (close != std::string_view::npos && close - i <= 40) {
        std::string_view tag = text.substr(i + 1, close - i - 1);
        bool handled = false;
        TextStyle next = cur;
        if (!tag.empty() && tag[0] == '/') {
          std::string_view name = tag.substr(1);
          // Closes just the innermost open tag: in "<b><i>x</b>" the "</b>" stays literal, because
          // "i" is on top of the stack.
          if (!stack.empty() && stack.back().first == name) {
            flush();
            cur = stack.back().second;
            stack.pop_back();
            handled = true;
          }
        } else {
          size_t eq = tag.find('=');
          std::string_view name = tag.substr(0, eq);
          std::string_view value = eq == std::string_view::npos ? std::string_view{} : Unquote(tag.substr(eq + 1));
          if (name == "b" && eq == std::string_view::npos) {
            next.bold = true;
            handled = true;
          } else if (name == "i" && eq == std::string_view::npos) {
            next.italic = true;
            handled = true;
          } else if (name == "color" && !value.empty()) {
            Color c;
            std::string v(value);
            if ((v[0] == '#' && Color::FromHex(v.c_str(), c)) || NamedColor(v, c)) {
              next.color = c;
              next.colored = true;
              handled = true;
            }
          } else if (name == "size" && !value.empty()) {
            std::string v(value);
            char* end = nullptr;
            float s = std::strtof(v.c_str(), &end);
            // The whole value must be a number, so "12px" is refused; the range test also refuses
            // NaN and infinity.
            if (end && *end == '\0' && s > 0 && s < 1000) {
              next.size = s;
              handled = true;
            }
          }
          if (handled) {
            flush();
            stack.push_back({std::string(name), cur});
            cur = next;
          }
        }
        if (handled) {
          i = close + 1;
          continue;
        }
      }
    }
    // Takes one byte and goes on right behind it, so in "a < b <b>x</b>" the first '<' is literal
    // while the later "<b>" still works.
    pending += text[i++];
  }
  flush();
  return spans;
}

// ---------------------------------------------------------------- layout

namespace {
struct Atom {  // one cluster: a base character and the marks on it
  std::string text;
  int style = 0;
  char32_t first = 0;
  size_t codepoints = 0;
};

// For "ab  " begin is 0, spaceBegin 2 and end 4. A newline is a token of its own with no spaces.
struct Token {  // atoms that must stay on one line, then any trailing spaces
  size_t begin, end, spaceBegin;
};

// Measures neighbouring atoms of one style as a single string, so metrics that depend on adjacent
// characters see them together.
float MeasureAtoms(const std::vector<Atom>& atoms, const std::vector<TextStyle>& styles, size_t b, size_t e,
                   FontMetrics& m) {
  float w = 0;
  size_t i = b;
  while (i < e) {
    size_t j = i;
    std::string s;
    while (j < e && atoms[j].style == atoms[i].style) s += atoms[j++].text;
    const TextStyle& st = styles[atoms[i].style];
    w += m.Measure(s, st.size, st.bold);
    i = j;
  }
  return w;
}
}  // namespace

TextLayoutResult LayoutText(const std::vector<StyledSpan>& spans, const TextLayoutSettings& set, FontMetrics& m) {
  std::vector<TextStyle> styles;
  std::vector<Atom> atoms;
  // Gives empty lines their height, and text without spans a default style.
  TextStyle baseStyle = spans.empty() ? TextStyle{} : spans.front().style;
  for (auto& sp : spans) {
    styles.push_back(sp.style);
    int si = static_cast<int>(styles.size()) - 1;
    for (size_t i = 0; i < sp.text.size();) {
      size_t start = i;
      char32_t c = DecodeOne(sp.text, i);
      // A mark joins the previous atom only within the same style, since an atom has one style
      // index. After a newline or at the start it becomes an atom itself.
      if (IsCombiningMark(c) && !atoms.empty() && atoms.back().style == si && atoms.back().first != '\n') {
        atoms.back().text.append(sp.text, start, i - start);
        atoms.back().codepoints++;
        continue;
      }
      // Dropped carriage returns are not counted in firstCodepoint and codepointCount.
      if (c == '\r') continue;
      atoms.push_back({sp.text.substr(start, i - start), si, c, 1});
    }
  }

  // Tokens: a word (plus its trailing spaces), a single wide character, a Thai
  // cluster (no dictionary here, so Thai may break between clusters), a newline.
  // Hangul belongs to words.
  std::vector<Token> tokens;
  for (size_t i = 0; i < atoms.size();) {
    size_t b = i;
    char32_t c = atoms[i].first;
    if (c == '\n') {
      tokens.push_back({i, i + 1, i + 1});
      ++i;
      continue;
    }
    if (BreaksAround(c)) {
      ++i;
    } else {
      while (i < atoms.size() && !IsSpace(atoms[i].first) && atoms[i].first != '\n' && !BreaksAround(atoms[i].first))
        ++i;
    }
    // Leading spaces give a token whose word part is empty (sb equals b); the loop below then
    // takes at least one space, so i still advances.
    size_t sb = i;
    while (i < atoms.size() && IsSpace(atoms[i].first)) ++i;
    tokens.push_back({b, i, sb});
  }

  // Greedy line filling over atom ranges.
  std::vector<std::pair<size_t, size_t>> lineRanges;  // [begin, end) atoms, newline excluded
  size_t lineBegin = 0, lineEnd = 0;
  float lineW = 0;
  bool lineOpen = false;
  // Ends the current line before atom `end` and starts the next one there.
  auto closeLine = [&](size_t end) {
    lineRanges.push_back({lineBegin, end});
    lineBegin = lineEnd = end;
    lineW = 0;
    lineOpen = false;
  };
  for (auto& t : tokens) {
    if (atoms[t.begin].first == '\n') {
      // Also runs when no line is open, so "a\n\nb" gives three lines, the middle one empty. The
      // next line starts after the newline atom.
      closeLine(t.begin);
      lineBegin = lineEnd = t.end;
      continue;
    }
    // Only the word must fit; its trailing spaces may hang over the edge. With the fallback
    // metrics at size 10 and width 30, "ab " takes 14 and "cd" 11, so both fit (25); "ef" would
    // need 28 + 11 and wraps.
    float wordW = MeasureAtoms(atoms, styles, t.begin, t.spaceBegin, m);
    float fullW = MeasureAtoms(atoms, styles, t.begin, t.end, m);
    if (set.wrap && lineOpen && lineW + wordW > set.rectWidth + 1e-3f) closeLine(t.begin);
    if (set.wrap && !lineOpen && wordW > set.rectWidth + 1e-3f) {
      // A word longer than the line breaks between clusters.
      for (size_t a = t.begin; a < t.end; ++a) {
        float aw = MeasureAtoms(atoms, styles, a, a + 1, m);
        // The first cluster is placed even if it is wider than the rectangle, so no empty line
        // arises here, and a space never starts a new line. With width 20 and 5.5 per letter,
        // "abcdef" splits into "abc" and "def".
        if (lineOpen && lineW + aw > set.rectWidth + 1e-3f && !IsSpace(atoms[a].first)) closeLine(a);
        lineW += aw;
        lineOpen = true;
        lineEnd = a + 1;
      }
      continue;
    }
    if (!lineOpen) lineBegin = t.begin;
    lineW += fullW;
    lineOpen = true;
    lineEnd = t.end;
  }
  // Runs unconditionally: empty text still gives one line, and a final newline leaves an empty
  // last line for a caret to stand on.
  lineRanges.push_back({lineBegin, std::max(lineBegin, lineEnd)});

  TextLayoutResult out;
  size_t cpCursor = 0;
  size_t atomCursor = 0;
  for (auto [b, e] : lineRanges) {
    // Newline atoms lie between line ranges, so their code points are added here to keep
    // firstCodepoint in step with the text.
    for (; atomCursor < b; ++atomCursor) cpCursor += atoms[atomCursor].codepoints;  // newlines skipped
    TextLine line;
    line.firstCodepoint = cpCursor;
    size_t visibleEnd = e;
    while (visibleEnd > b && IsSpace(atoms[visibleEnd - 1].first)) --visibleEnd;
    float x = 0;
    for (size_t i = b; i < e;) {
      size_t j = i;
      TextRun run;
      while (j < e && atoms[j].style == atoms[i].style) {
        run.text += atoms[j].text;
        line.codepointCount += atoms[j].codepoints;
        ++j;
      }
      run.style = styles[atoms[i].style];
      // Relative to the line start for now; the alignment pass at the end adds the line's x.
      run.x = x;
      run.width = m.Measure(run.text, run.style.size, run.style.bold);
      x += run.width;
      line.runs.push_back(std::move(run));
      i = j;
    }
    // Leaves out trailing spaces, so they don't shift centred or right-aligned lines. The runs and
    // codepointCount still include them.
    line.width = MeasureAtoms(atoms, styles, b, visibleEnd, m);
    // The tallest run sets the height of the line; a line without runs uses the base size.
    float size = line.runs.empty() ? baseStyle.size : 0;
    for (auto& r : line.runs) size = std::max(size, r.style.size);
    line.height = m.LineHeight(size) * set.lineSpacing;
    line.ascent = m.Ascent(size);
    cpCursor += line.codepointCount;
    atomCursor = e;
    out.width = std::max(out.width, line.width);
    out.height += line.height;
    out.lines.push_back(std::move(line));
  }

  // Relies on the order of TextAnchor, three per row: MiddleRight is 5, so h is 2 (right) and v is
  // 1 (middle).
  int h = static_cast<int>(set.alignment) % 3, v = static_cast<int>(set.alignment) / 3;
  // The top edge of the text block, with y up. Text taller than the rectangle overflows at the
  // bottom for upper anchors, at the top for lower ones and on both sides for middle ones.
  float top = v == 0 ? set.rectY + set.rectHeight
                     : v == 1 ? set.rectY + set.rectHeight * 0.5f + out.height * 0.5f : set.rectY + out.height;
  for (auto& line : out.lines) {
    float x0 = h == 0 ? set.rectX : h == 1 ? set.rectX + (set.rectWidth - line.width) * 0.5f
                                           : set.rectX + set.rectWidth - line.width;
    float baseline = top - line.ascent;
    line.x = x0;
    line.baseline = baseline;
    for (auto& r : line.runs) {
      r.x += x0;
      r.baseline = baseline;
    }
    top -= line.height;
  }
  return out;
}

}  // namespace engine
