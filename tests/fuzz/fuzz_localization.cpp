// Localization tables (assets/LocalLocalization.txt, assets/Localization.txt):
// the line and field cutting, the load with its column and duplicate-key
// rules, and the lookups with their placeholders. The first byte picks the
// language column and whether an English column is kept as the fallback; the
// rest is the table.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/resources.h"
#include "screens/localization_table.h"

namespace {

const std::string kTable = "FuzzLocalization";

class FuzzTable : public LocalizationTableBase {
 public:
  FuzzTable(int language, bool english)
      : LocalizationTableBase({"FuzzTable", kTable, "fuzzLanguage", english ? 2 : -1}), language_(language) {}
  using LocalizationTableBase::localization;

 protected:
  int DetectLanguage() override { return language_; }

 private:
  int language_;
};

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = (engine::Log::SetEcho(false), engine::PlayerPrefs::UseMemoryStore(), true);
  (void)ready;
  if (size == 0) return 0;
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

  // Cutting never invents text: the fields together are no longer than the line.
  for (std::string_view line : LocalizationTableBase::TableLines(text)) {
    Check(!line.empty() && line.find('\n') == std::string_view::npos);
    size_t total = 0;
    for (const std::string& field : LocalizationTableBase::SplitCsvLine(line)) total += field.size();
    Check(total <= line.size());
  }

  engine::Resources::Override(kTable, text);
  FuzzTable table(data[0] % 9, (data[0] & 0x10) != 0);
  const bool loaded = table.LoadLocalization();
  Check(loaded == table.loadError().empty());
  Check(table.isLoaded());
  for (const auto& [key, value] : *table.localization) {
    const std::string shown = table.GetString(key);
    Check(shown != LocalizationTableBase::kNotFound || value == LocalizationTableBase::kNotFound);
    table.GetString(key, "12");
    table.GetString(key, "XXX", "YYY");
    FormatText(value, {"1", "two"});
  }
  Check(table.GetCurrentLanguage() == data[0] % 9);
  engine::Resources::ClearOverrides();
  return 0;
}
