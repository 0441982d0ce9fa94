#pragma once
// The label components that translate a text widget when it is shown:
// LocalLocalizedText through the game's manager, orvia::LocalizedText
// through the library's. They act on the engine Text on their own object,
// or on any widget handed to Bind() as a TextBinding.
//
// In template files they are the component types "LocalLocalizedText" and
// "LocalizedText" with the properties textID, XXX, capitalized, randomColor,
// and colorRangeFrom / colorRangeTo (a two-colour colorRange).
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/math.h"
#include "platform/scene.h"
#include "platform/ui/graphics.h"
#include "screens/language_localization_manager.h"
#include "screens/local_language_localization_manager.h"

// How a label component reads and writes its widget.
struct TextBinding {
  std::function<std::string()> getText;
  std::function<void(const std::string&)> setText;
  std::function<void(const engine::Color&)> setColor;  // may be empty
};

// A binding to an engine Text (its text and colour); empty for null. It
// holds a weak handle, so it does nothing once the Text is destroyed.
TextBinding TextBindingOf(engine::Text* text);

// A colour ramp sampled by position 0..1: linear between the keys (sorted by
// time), the end colours beyond them, white when there are no keys.
struct ColorGradient {
  struct Key {
    float time = 0;
    engine::Color color;
  };
  std::vector<Key> colorKeys;

  engine::Color Evaluate(float time) const;
};

// What a label component is set up with.
struct LocalizedTextSettings {
  std::string textID;  // key; empty: the widget's text when first shown
  std::string XXX;     // put in place of "XXX" when not empty
  bool capitalized = false;
  bool randomColor = false;
  ColorGradient colorRange;
};

// The rule both components run when enabled: an empty textID takes the
// widget's current text as the key (remembered, so showing the label again
// looks up the same key rather than its translation); the widget gets
// lookup(textID); with randomColor, a colour of colorRange at a random point
// in 0..1; a non-empty XXX replaces "XXX"; capitalized upper-cases the text.
void ApplyLocalizedText(LocalizedTextSettings& settings, const TextBinding& widget,
                        const std::function<std::string(const std::string&)>& lookup);

// Upper-cases UTF-8 text letter by letter (Latin, Greek, Cyrillic and the
// rest of Unicode's simple case mappings); bytes that are not valid UTF-8
// pass through unchanged.
std::string Utf8ToUpper(const std::string& text);

// A label component translating through Manager::Localize when enabled.
template <class Manager>
class LocalizedLabel : public engine::Component, public LocalizedTextSettings {
 public:
  // Another widget than the Text on this object.
  void Bind(TextBinding widget) { widget_ = std::move(widget); }
  void OnEnable() override { Refresh(); }
  // Runs the rule now (OnEnable does this); without a widget, nothing.
  void Refresh() {
    const TextBinding widget = widget_.setText ? widget_ : TextBindingOf(GetComponent<engine::Text>());
    ApplyLocalizedText(*this, widget, [](const std::string& key) { return Manager::Localize(key); });
  }

 private:
  TextBinding widget_;
};

// The game's label component.
class LocalLocalizedText : public LocalizedLabel<LocalLanguageLocalizationManager> {};

namespace orvia {

// The library's label component.
class LocalizedText : public LocalizedLabel<LanguageLocalizationManager> {};

}  // namespace orvia

// Registers both component types for template files. Done when the program
// starts; calling it again (a start-up that wants to be sure) is harmless.
void RegisterLabelComponents();
