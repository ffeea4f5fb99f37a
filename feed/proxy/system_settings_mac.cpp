// macOS: the proxy dictionary of SystemConfiguration, turned into plain data and read by
// from_mac. Keys that are not strings, numbers that do not fit 64 bits and values of other
// types are left out; arrays keep their string elements only.
#if defined(__APPLE__)

#include <CoreFoundation/CoreFoundation.h>
#include <SystemConfiguration/SystemConfiguration.h>

#include <cstring>
#include <optional>
#include <vector>

#include "feed/proxy/system_proxy.h"

namespace feed::proxy {
namespace {

std::optional<std::string> text_of(CFStringRef string) {
  // CFStringGetCStringPtr gives a pointer only when the string already holds UTF-8 text internally
  // and null otherwise, so this is the quick path; the copy below covers the rest.
  if (const char* direct = CFStringGetCStringPtr(string, kCFStringEncodingUTF8)) {
    return std::string(direct);
  }
  const CFIndex length = CFStringGetLength(string);
  // The largest UTF-8 size for the string's length, plus one byte for the terminating NUL that
  // CFStringGetCString writes.
  const CFIndex capacity = CFStringGetMaximumSizeForEncoding(length, kCFStringEncodingUTF8) + 1;
  std::string out(static_cast<std::size_t>(capacity), '\0');
  if (!CFStringGetCString(string, out.data(), capacity, kCFStringEncodingUTF8)) {
    return std::nullopt;
  }
  // Shrinks the buffer to the bytes before the first NUL, since the maximum size usually exceeds
  // what was written.
  out.resize(std::strlen(out.c_str()));
  return out;
}

std::optional<MacValue> value_of(CFTypeRef value) {
  const CFTypeID type = CFGetTypeID(value);
  if (type == CFNumberGetTypeID()) {
    std::int64_t number = 0;
    // CFNumberGetValue returns false when the value is not exactly a 64-bit integer, such as a
    // fraction or a number out of range, and the entry is then dropped.
    if (!CFNumberGetValue(static_cast<CFNumberRef>(value), kCFNumberSInt64Type, &number)) {
      return std::nullopt;
    }
    return MacValue(number);
  }
  if (type == CFStringGetTypeID()) {
    auto text = text_of(static_cast<CFStringRef>(value));
    if (!text) return std::nullopt;
    return MacValue(std::move(*text));
  }
  if (type == CFArrayGetTypeID()) {
    const auto array = static_cast<CFArrayRef>(value);
    const CFIndex count = CFArrayGetCount(array);
    // All elements are fetched in one call; elements that are not strings, and strings that fail
    // to convert, are skipped, so the list can be shorter than the array.
    std::vector<const void*> items(static_cast<std::size_t>(count));
    CFArrayGetValues(array, CFRangeMake(0, count), items.data());
    std::vector<std::string> texts;
    for (const void* item : items) {
      if (CFGetTypeID(item) != CFStringGetTypeID()) continue;
      if (auto text = text_of(static_cast<CFStringRef>(item))) texts.push_back(std::move(*text));
    }
    return MacValue(std::move(texts));
  }
  return std::nullopt;
}

MacSettings read_system_settings() {
  MacSettings out;
  // With no store session this reads the current proxy settings; the caller owns the copied
  // dictionary, hence the CFRelease below. Null gives empty settings.
  CFDictionaryRef dictionary = SCDynamicStoreCopyProxies(nullptr);
  if (dictionary == nullptr) return out;
  const CFIndex count = CFDictionaryGetCount(dictionary);
  std::vector<const void*> keys(static_cast<std::size_t>(count));
  std::vector<const void*> values(static_cast<std::size_t>(count));
  CFDictionaryGetKeysAndValues(dictionary, keys.data(), values.data());
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (CFGetTypeID(keys[i]) != CFStringGetTypeID()) continue;
    auto key = text_of(static_cast<CFStringRef>(keys[i]));
    auto value = value_of(values[i]);
    // A later key with the same text replaces an earlier one.
    if (key && value) out.insert_or_assign(std::move(*key), std::move(*value));
  }
  CFRelease(dictionary);
  return out;
}

}  // namespace

// Settings are read anew on each call, so a change in the system configuration applies to the next
// request.
SystemChoice system_choice(const ProxyRequest& request) {
  return from_mac(read_system_settings()).choice_for(request);
}

}  // namespace feed::proxy

#endif
