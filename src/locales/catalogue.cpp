// Message catalogue lookup and placeholder substitution.
#include "locales/catalogue.hpp"

#include <nlohmann/json.hpp>

#include <atomic>
#include <mutex>
#include <set>
#include <utility>

#include "locales/catalogue_sources.hpp"

namespace veltane::locales {

const Catalogue& catalogue() {
  // A function-local static is built by the first caller while other threads wait. If parsing or a
  // text's conversion throws, it stays unbuilt and the next call tries again.
  static const Catalogue built = [] {
    Catalogue result;
    for (const auto& source : locale_sources()) {
      auto& table = result[std::string(source.locale)];
      const auto document = nlohmann::json::parse(source.json);
      for (const auto& [key, text] : document.items()) {
        // Sources naming the same locale share one table, and emplace keeps the text stored first
        // for a key.
        table.emplace(key, text.get<std::string>());
      }
    }
    return result;
  }();
  return built;
}

namespace {

// Each locale name ever set, kept for the whole run: current_locale() hands out views of them while the
// window may switch the language on another thread.
struct LocaleNames {
  std::mutex mutex;
  std::set<std::string, std::less<>> names{"en"};
};

LocaleNames& locale_names() {
  // Never deleted, so pointers and views into the set hold even while statics are destroyed at
  // exit.
  static LocaleNames* const instance = new LocaleNames();
  return *instance;
}

std::atomic<const std::string*>& locale_setting() {
  // Points at a set node, which later inserts do not move. "en" is in the set from the start, so
  // the iterator is dereferenceable.
  static std::atomic<const std::string*> locale{&*locale_names().names.find("en")};
  return locale;
}

// Exact match only, without fallback; the text is returned as a copy.
std::optional<std::string> lookup(std::string_view locale, std::string_view key) {
  const auto& all = catalogue();
  auto table = all.find(locale);
  if (table == all.end()) return std::nullopt;
  auto entry = table->second.find(key);
  if (entry == table->second.end()) return std::nullopt;
  return entry->second;
}

}  // namespace

std::optional<std::string> try_translate(std::string_view locale, std::string_view key) {
  if (auto text = lookup(locale, key)) return text;
  std::string_view shorter = locale;
  while (true) {
    auto hyphen = shorter.rfind('-');
    if (hyphen == std::string_view::npos) break;
    // Cuts one subtag per round: "zh-Hant-TW" tries "zh-Hant", then "zh", then "en" after the
    // loop. For "de-x-foo" the cut leaves "de-x", which the inner loop reduces to "de".
    shorter = shorter.substr(0, hyphen);
    // A private-use "-x" tail carries no language of its own.
    while (shorter.size() >= 2 && shorter.substr(shorter.size() - 2) == "-x") {
      shorter.remove_suffix(2);
    }
    if (auto text = lookup(shorter, key)) return text;
  }
  return lookup("en", key);
}

std::string substitute(std::string_view text, const Arguments& arguments) {
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    if (text[pos] == '%' && pos + 1 < text.size() && text[pos + 1] == '{') {
      auto close = text.find('}', pos + 2);
      if (close != std::string_view::npos) {
        // In "a%{n}b" pos is 1 and close is 4, so the name is the one character at 3 and reading
        // resumes at 5. Inserted values are not scanned again, so a "%{" inside one stays literal.
        // An unclosed "%{" is copied as plain text.
        auto name = text.substr(pos + 2, close - pos - 2);
        const std::string* value = nullptr;
        for (const auto& [argument, argument_value] : arguments) {
          if (argument == name) {
            value = &argument_value;
            break;
          }
        }
        if (value != nullptr) {
          out += *value;
        } else {
          out += text.substr(pos, close - pos + 1);
        }
        pos = close + 1;
        continue;
      }
    }
    out += text[pos++];
  }
  return out;
}

void set_current_locale(std::string locale) {
  auto& names = locale_names();
  // The lock guards the set's insertion only; readers just load the atomic pointer. Setting a
  // known name again finds its existing node, so the set grows only with distinct names.
  const std::lock_guard lock(names.mutex);
  locale_setting().store(&*names.names.insert(std::move(locale)).first);
}

std::string_view current_locale() {
  return *locale_setting().load();
}

namespace {

std::atomic<Wording>& wording_setting() {
  static std::atomic<Wording> wording{Wording::terminal};
  return wording;
}

std::string translate_for(std::string_view locale, std::string_view key, const Arguments& arguments) {
  std::optional<std::string> text;
  // The ".window" key runs through the whole locale fallback before the plain key is tried, so an
  // English window text is taken ahead of a plain text in the current locale.
  if (wording_setting().load() == Wording::window) text = try_translate(locale, std::string(key) + ".window");
  if (!text) text = try_translate(locale, key);
  return substitute(text ? *text : std::string(key), arguments);
}

}  // namespace

void set_wording(Wording wording) {
  wording_setting().store(wording);
}

std::string translate(std::string_view key, const Arguments& arguments) {
  return translate_for(current_locale(), key, arguments);
}

std::string translate_english_on_terminal(std::string_view key, const Arguments& arguments) {
  return translate_for(wording_setting().load() == Wording::window ? current_locale() : "en", key, arguments);
}

}  // namespace veltane::locales
