/*
 * Parses JSON text into Json values and reads typed fields out of them, reporting input of the
 * wrong shape as FormatError. parseJson drives the library's event parser with a DocumentBuilder,
 * which keeps one frame for each open container and hands over the root at the end. The field
 * readers go through member(), where a missing key, a null and a non-object all look like null;
 * each reader then decides whether that is an error, a fallback or no value.
 */
#include "app/platform/json.h"

#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/platform/errors.h"

namespace gradeloom {

namespace {
// One shared value that lives as long as the program, so member() can return a reference even when
// there is nothing to refer to.
const Json& nullJson() {
  static const Json value = nullptr;
  return value;
}
}  // namespace

namespace {

using ObjectBase = std::vector<std::pair<const std::string, Json>>;

// Builds the document from the parser's events. Members are gathered in a plain vector and
// moved into their object once it closes, with a hash index for large objects, so that no
// member is searched for or deep-copied while the document grows.
class DocumentBuilder {
 public:
  using number_integer_t = Json::number_integer_t;
  using number_unsigned_t = Json::number_unsigned_t;
  using number_float_t = Json::number_float_t;
  using string_t = Json::string_t;
  using binary_t = Json::binary_t;

  bool null() { return put(Json(nullptr)); }
  bool boolean(bool value) { return put(Json(value)); }
  bool number_integer(number_integer_t value) { return put(Json(value)); }
  bool number_unsigned(number_unsigned_t value) { return put(Json(value)); }
  bool number_float(number_float_t value, const string_t&) { return put(Json(value)); }
  bool string(string_t& value) { return put(Json(std::move(value))); }
  bool binary(binary_t& value) { return put(Json::binary(std::move(value))); }

  bool start_object(std::size_t) { return open(true); }
  bool key(string_t& name) {
    // The name waits in its own frame because its value may be a whole nested object, whose keys
    // go to frames above this one.
    frames_.back().pendingKey = std::move(name);
    return true;
  }
  bool end_object() {
    // The frame is popped before put(), so the finished object lands in its parent, or becomes the
    // root when no frame is left.
    Frame frame = std::move(frames_.back());
    frames_.pop_back();
    return put(closeObject(std::move(frame.members)));
  }
  bool start_array(std::size_t) { return open(false); }
  bool end_array() {
    Json array = std::move(frames_.back().array);
    frames_.pop_back();
    return put(std::move(array));
  }

  // Returning false stops the parser, and sax_parse then reports only false; the reason is kept
  // here for parseJson to put into its FormatError.
  bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& e) {
    error_ = "at byte " + std::to_string(position) + ": " + excerpt(e.what(), 160);
    return false;
  }

  // Moves the root out, so it can be called once, after a successful parse.
  Json take() { return std::move(root_); }
  const std::string& error() const { return error_; }

 private:
  // A container still being read. Objects use `members` and `pendingKey`, arrays use `array`.
  struct Frame {
    bool isObject;
    std::vector<std::pair<std::string, Json>> members;
    std::string pendingKey;
    Json array = Json::array();
  };

  bool open(bool isObject) {
    // Checked before the push, so exactly kMaxJsonDepth open containers are accepted and one more
    // stops the parse.
    if (frames_.size() >= kMaxJsonDepth) {
      error_ = "nested deeper than " + std::to_string(kMaxJsonDepth) + " levels";
      return false;
    }
    frames_.push_back(Frame{isObject, {}, {}, Json::array()});
    return true;
  }

  // Every finished value, scalar or container, passes through here on its way to the root, an
  // object or an array.
  bool put(Json value) {
    if (frames_.empty()) {
      root_ = std::move(value);
    } else if (Frame& top = frames_.back(); top.isObject) {
      top.members.emplace_back(std::move(top.pendingKey), std::move(value));
    } else {
      top.array.get_ref<Json::array_t&>().push_back(std::move(value));
    }
    return true;
  }

  static Json closeObject(std::vector<std::pair<std::string, Json>>&& members) {
    Json object = Json::object();
    // Appending to the vector underneath avoids the search for an equal key that the object's own
    // insertion makes.
    auto& base = static_cast<ObjectBase&>(object.get_ref<Json::object_t&>());
    // Needed for correctness as well as speed: the index holds views of the names stored in
    // `base`, and a reallocation would leave them dangling.
    base.reserve(members.size());
    // Small objects are checked for repeated names by scanning, large ones by an index.
    constexpr std::size_t kScanLimit = 16;
    std::unordered_map<std::string_view, std::size_t> index;
    if (members.size() > kScanLimit) index.reserve(members.size());
    for (auto& [name, value] : members) {
      // A `found` equal to base.size() means that the name is new.
      std::size_t found = base.size();
      if (members.size() > kScanLimit) {
        auto hit = index.find(name);
        if (hit != index.end()) found = hit->second;
      } else {
        for (std::size_t i = 0; i < base.size(); ++i)
          if (base[i].first == name) found = i;
      }
      // A repeated name keeps its first place and takes the last value: {"a":1,"b":2,"a":3}
      // becomes {"a":3,"b":2}.
      if (found < base.size()) {
        base[found].second = std::move(value);
        continue;
      }
      base.emplace_back(std::move(name), std::move(value));
      // The view must be of the stored name, since `name` has just been moved from.
      if (members.size() > kScanLimit) index.emplace(base.back().first, base.size() - 1);
    }
    return object;
  }

  std::vector<Frame> frames_;
  Json root_;
  std::string error_;
};

}  // namespace

Json parseJson(const std::string& text, std::size_t maxBytes) {
  // Tested before parsing, so an oversized text costs no work; exactly maxBytes is accepted.
  if (text.size() > maxBytes)
    throw FormatError("Invalid JSON: the text has " + std::to_string(text.size()) +
                      " bytes, more than the " + std::to_string(maxBytes) + " accepted");
  DocumentBuilder builder;
  bool parsed = false;
  try {
    parsed = Json::sax_parse(text, &builder);
  } catch (const Json::exception& e) {
    throw FormatError(std::string("Invalid JSON: ") + excerpt(e.what(), 160));
  }
  if (!parsed) throw FormatError("Invalid JSON: " + builder.error());
  return builder.take();
}

std::string excerpt(const std::string& text, std::size_t limit) {
  if (text.size() <= limit) return text;
  // Steps back while the first byte to be dropped continues a character. "aéz" is 61 C3 A9 7A;
  // with limit 2 the cut falls on A9, moves to 1 and gives "a…". The ellipsis comes on top of the
  // limit.
  std::size_t cut = limit;
  // Do not split a UTF-8 sequence.
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return text.substr(0, cut) + "…";
}

// Does not look for an equal name: the caller must know that it is new, or the object ends up
// holding it twice.
void appendMember(Json& object, std::string name, Json value) {
  static_cast<ObjectBase&>(object.get_ref<Json::object_t&>())
      .emplace_back(std::move(name), std::move(value));
}

// The result is null, not an empty object, when nothing is left over; appendOtherMembers accepts
// that as nothing to add. {"id":1,"x":2} with "id" known gives {"x":2}.
Json otherMembers(const Json& object, std::initializer_list<std::string_view> known) {
  Json others;
  if (!object.is_object()) return others;
  for (const auto& [name, value] : object.items()) {
    bool isKnown = false;
    for (std::string_view k : known) isKnown = isKnown || k == name;
    if (isKnown) continue;
    if (others.is_null()) others = Json::object();
    appendMember(others, name, value);
  }
  return others;
}

// Members already in `object` win; the others are added behind them in their own order.
void appendOtherMembers(Json& object, const Json& others) {
  if (!others.is_object()) return;
  for (const auto& [name, value] : others.items())
    if (!object.contains(name)) appendMember(object, name, value);
}

std::string compactJson(const Json& value) { return value.dump(); }

// The reference points into `object` or to the shared null, so `object` must outlive it and stay
// unchanged meanwhile.
const Json& member(const Json& object, std::string_view key) {
  if (!object.is_object()) return nullJson();
  // Records have a few dozen members: a scan without building a key text beats a lookup.
  for (auto it = object.begin(); it != object.end(); ++it)
    if (it.key() == key) return *it;
  return nullJson();
}

// Gives ids one text form whether they were sent as numbers or as strings: 42 and "42" both give
// "42". A null gives the text "null", and so does a missing key in the overload below.
std::string textForm(const Json& value) {
  if (value.is_null()) return "null";
  if (value.is_string()) return value.get<std::string>();
  // Must come before the signed test, which is also true for unsigned values: 18446744073709551615
  // read as signed would print as -1.
  if (value.is_number_unsigned()) return std::to_string(value.get<std::uint64_t>());
  if (value.is_number_integer()) return std::to_string(value.get<std::int64_t>());
  if (value.is_array() || value.is_object())
    throw FormatError(std::string("An id must be a number or a text, not ") + value.type_name());
  return value.dump();
}

std::string textForm(const Json& object, std::string_view key) {
  return textForm(member(object, key));
}

// A missing key fails like a wrong type, since member() then gives null; an empty string passes.
std::string requiredText(const Json& object, std::string_view key) {
  const Json& value = member(object, key);
  if (!value.is_string()) throw FormatError("\"" + std::string(key) + "\" must be a string");
  return value.get<std::string>();
}

// The fallback covers only a missing or null value; any other type is an error, so bad data is not
// hidden.
std::string textOrDefault(const Json& object, std::string_view key, const std::string& fallback) {
  const Json& value = member(object, key);
  if (value.is_null()) return fallback;
  if (!value.is_string())
    throw FormatError("\"" + std::string(key) + "\" must be a string or null");
  return value.get<std::string>();
}

// An empty string is a value here, distinct from nothing.
std::optional<std::string> optionalText(const Json& object, std::string_view key) {
  const Json& value = member(object, key);
  if (value.is_null()) return std::nullopt;
  if (!value.is_string())
    throw FormatError("\"" + std::string(key) + "\" must be a string or null");
  return value.get<std::string>();
}

DateTime requiredDateTime(const Json& object, std::string_view key) {
  std::string text = requiredText(object, key);
  auto parsed = DateTime::parseIso8601(text);
  if (!parsed)
    throw FormatError("\"" + std::string(key) +
                      "\" is not an ISO 8601 date-time: " + excerpt(text));
  return *parsed;
}

// Returns its own argument so that the check can stand inside an expression; the result lives no
// longer than `value`.
const Json& requireObject(const Json& value, const std::string& what) {
  if (!value.is_object()) throw FormatError(what + " must be a JSON object");
  return value;
}

const Json& requireArray(const Json& value, const std::string& what) {
  if (!value.is_array()) throw FormatError(what + " must be a JSON array");
  return value;
}

}  // namespace gradeloom
