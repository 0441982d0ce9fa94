/*
 * Turns a text key into the text, and optionally the colour, that a widget shows. A label reaches
 * its widget through the callbacks of a TextBinding, so the same rule serves an engine Text and
 * any other widget. The rule looks the key up first, edits the returned text and writes it back in
 * one call. Upper-casing decodes UTF-8 into code points, maps each one and encodes it again. Both
 * label types are registered for templates while this unit's constants are initialised.
 */
#include "screens/localized_text.h"

#include <locale.h>
#include <wctype.h>

#include <algorithm>
#include <cstdint>

#include "platform/random.h"
#include "platform/templates.h"

namespace {

// The C.UTF-8 locale carries Unicode's full simple case table; made once.
locale_t Utf8Locale() {
  static const locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  return locale;
}

// ASCII is mapped by hand, so it works even when the locale cannot be created; other letters then
// come back unchanged. The mapping is one code point to one, for example U+00E9 to U+00C9.
uint32_t UpperOf(uint32_t cp) {
  if (cp >= 'a' && cp <= 'z') return cp - ('a' - 'A');
  if (cp < 0x80) return cp;
  const locale_t locale = Utf8Locale();
  if (locale == static_cast<locale_t>(nullptr)) return cp;
  return static_cast<uint32_t>(towupper_l(static_cast<wint_t>(cp), locale));
}

// Decodes one well-formed UTF-8 sequence at i; 0 length when malformed.
size_t Decode(const std::string& s, size_t i, uint32_t& cp) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char b0 = byte(i);
  size_t n = 0;
  uint32_t min = 0;
  if (b0 < 0x80) {
    cp = b0;
    return 1;
  }
  if ((b0 & 0xE0) == 0xC0) n = 2, cp = b0 & 0x1F, min = 0x80;
  else if ((b0 & 0xF0) == 0xE0) n = 3, cp = b0 & 0x0F, min = 0x800;
  else if ((b0 & 0xF8) == 0xF0) n = 4, cp = b0 & 0x07, min = 0x10000;
  else return 0;
  if (i + n > s.size()) return 0;
  // Each continuation byte adds six bits: C3 A9 starts as 3 and becomes 3 * 64 + 0x29 = 0xE9.
  for (size_t k = 1; k < n; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (byte(i + k) & 0x3F);
  }
  // Overlong forms fail the minimum: C0 80 decodes to 0, which is below 0x80. cp may already be
  // written when 0 is returned, so callers must test the length first.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return n;
}

void Encode(uint32_t cp, std::string& out) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

template <class Label>
void ReadLabelProperties(Label& label, engine::PropertyReader& r) {
  r.Get("textID", label.textID);
  r.Get("XXX", label.XXX);
  r.Get("capitalized", label.capitalized);
  r.Get("randomColor", label.randomColor);
  // A ramp of two colours: the form the tables' labels use.
  engine::Color from{1, 1, 1, 1}, to{1, 1, 1, 1};
  const bool ramp = r.Has("colorRangeFrom") || r.Has("colorRangeTo");
  r.Get("colorRangeFrom", from);
  r.Get("colorRangeTo", to);
  if (ramp) label.colorRange.colorKeys = {{0.0f, from}, {1.0f, to}};
}

// Exists for the call inside it: initialising the constant registers the labels.
const bool kLabelsRegistered = (RegisterLabelComponents(), true);

}  // namespace

void RegisterLabelComponents() {
  engine::Templates::RegisterComponent<LocalLocalizedText>("LocalLocalizedText", ReadLabelProperties<LocalLocalizedText>);
  engine::Templates::RegisterComponent<orvia::LocalizedText>("LocalizedText", ReadLabelProperties<orvia::LocalizedText>);
}

TextBinding TextBindingOf(engine::Text* text) {
  if (text == nullptr) return {};
  engine::Ref<engine::Text> ref(text);
  return TextBinding{[ref] { return ref ? ref->text() : std::string(); },
                     [ref](const std::string& value) {
                       if (ref) ref->text(value);
                     },
                     [ref](const engine::Color& color) {
                       if (ref) ref->color = color;
                     }};
}

engine::Color ColorGradient::Evaluate(float time) const {
  if (colorKeys.empty()) return engine::Color{};
  std::vector<Key> keys = colorKeys;
  // Sorting a copy leaves colorKeys in its given order. The stable sort keeps keys of equal time
  // in that order, so they form a hard step between two colours.
  std::stable_sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) { return a.time < b.time; });
  if (time <= keys.front().time) return keys.front().color;
  for (size_t i = 1; i < keys.size(); ++i) {
    if (time <= keys[i].time) {
      const float span = keys[i].time - keys[i - 1].time;
      // Keys at 0.2 and 0.6 sampled at 0.3 give t = 0.1 / 0.4 = 0.25.
      const float t = span > 0 ? (time - keys[i - 1].time) / span : 1.0f;
      return engine::Color::Lerp(keys[i - 1].color, keys[i].color, t);
    }
  }
  return keys.back().color;
}

std::string Utf8ToUpper(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    uint32_t cp = 0;
    const size_t n = Decode(text, i, cp);
    if (n == 0) {
      // Only one byte is passed through before decoding resumes, so a broken sequence does not
      // swallow valid text after it.
      out.push_back(text[i]);
      ++i;
      continue;
    }
    Encode(UpperOf(cp), out);
    i += n;
  }
  return out;
}

void ApplyLocalizedText(LocalizedTextSettings& settings, const TextBinding& widget,
                        const std::function<std::string(const std::string&)>& lookup) {
  if (!widget.setText) return;
  if (settings.textID.empty() && widget.getText) settings.textID = widget.getText();
  std::string text = lookup(settings.textID);
  if (settings.randomColor && widget.setColor)
    widget.setColor(settings.colorRange.Evaluate(engine::Random::Range(0.0f, 1.0f)));
  if (!settings.XXX.empty()) text = ReplaceAll(std::move(text), "XXX", settings.XXX);
  // Upper-casing comes last so that the inserted XXX value is capitalised too.
  if (settings.capitalized) text = Utf8ToUpper(text);
  widget.setText(text);
}
