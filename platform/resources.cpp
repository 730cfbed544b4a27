/*
 * Maps upper-cased names to views of byte arrays in one process-wide table, taking its mutex for
 * each access. The bytes are not copied, so an array passed to add must outlive its entry and the
 * views handed out.
 */
#include "platform/resources.h"

#include <map>
#include <mutex>

#include "platform/utf.h"

namespace vtq {

namespace {

struct Registry {
  std::mutex lock;
  std::map<std::string, ResourceData, std::less<>> items;
};

Registry& TheRegistry() {
  // Built on first use, so add also works from static initialisers in other source files.
  static Registry r;
  return r;
}

// Resource names are matched without regard to ASCII case, as the platform's
// resource lookup does.
std::string Key(std::string_view name) {
  std::string k(name);
  for (char& c : k)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return k;
}

}  // namespace

void ResourceStore::add(std::string_view name, const unsigned char* data, size_t size) {
  auto& r = TheRegistry();
  std::lock_guard g(r.lock);
  // A repeated name, in any case, replaces the earlier entry.
  r.items[Key(name)] = ResourceData{data, size};
}

void ResourceStore::remove(std::string_view name) {
  auto& r = TheRegistry();
  std::lock_guard g(r.lock);
  r.items.erase(Key(name));
}

ResourceData ResourceStore::find(std::string_view name) {
  auto& r = TheRegistry();
  std::lock_guard g(r.lock);
  auto it = r.items.find(Key(name));
  return it == r.items.end() ? ResourceData{} : it->second;
}

ResourceData ResourceStore::require(std::string_view name) {
  ResourceData d = find(name);
  // empty() tests the pointer and not the size, so a registered zero-length resource with a
  // non-null pointer passes.
  if (d.empty()) throw EResourceNotFound(u"Resource " + Utf8ToUtf16(name) + u" not found");
  return d;
}

}  // namespace vtq
