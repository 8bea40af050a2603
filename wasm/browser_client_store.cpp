/*
 * Keeps text values under text keys in a JavaScript store object that hangs on the module. The
 * constructor runs zelmora_js_kv_init, so Module.zelmoraKv is set before the first operation. Each
 * method then goes through call(), which hands zelmora_js_kv_call an operation number: 0 reads, 1
 * writes, 2 removes, 3 lists keys by prefix. The answer is one text whose first character tells a
 * value from an error; call() frees it and strips that mark.
 */
#include "wasm/browser_client_store.h"

#include <emscripten.h>

#include <cstdlib>

#include "storage/database.h"

// The store: the one the module was created with (the worker's copy of the page's
// localStorage), else localStorage when there is one, else a map kept on the module.
EM_JS(void, zelmora_js_kv_init, (), {
  if (Module.zelmoraKv) return;
  let store = null;
  try {
    // Touching localStorage can itself throw when the browser blocks storage; the catch turns that
    // into the in-memory map.
    if (typeof localStorage !== 'undefined' && localStorage) store = localStorage;
  } catch (e) {
    store = null;
  }
  if (!store) {
    const map = new Map();
    store = {
      getItem: (k) => (map.has(k) ? map.get(k) : null),
      setItem: (k, v) => void map.set(k, String(v)),
      removeItem: (k) => void map.delete(k),
      key: (i) => Array.from(map.keys())[i] ?? null,
      get length() { return map.size; },
    };
  }
  Module.zelmoraKv = store;
});

// Each returns a malloc'd UTF-8 text (freed by the caller) or 0. The error texts start
// with "!" so that one return value carries both outcomes.
EM_JS(char*, zelmora_js_kv_call, (int op, const char* keyPtr, const char* valuePtr), {
  const toHeap = (text) => {
    const size = lengthBytesUTF8(text) + 1;
    const ptr = _malloc(size);
    stringToUTF8(text, ptr, size);
    return ptr;
  };
  try {
    const key = UTF8ToString(keyPtr);
    const kv = Module.zelmoraKv;
    if (op === 0) {
      const v = kv.getItem(key);
      // The "=" mark keeps a stored text that begins with "!" from reading as an error, and an
      // empty value apart from a missing key: "" travels as "=", a missing key as 0.
      return v === null ? 0 : toHeap('=' + v);
    }
    if (op === 1) kv.setItem(key, UTF8ToString(valuePtr));
    if (op === 2) kv.removeItem(key);
    if (op === 3) {
      const keys = [];
      for (let i = 0; i < kv.length; i++) {
        const k = kv.key(i);
        if (k !== null && k.startsWith(key)) keys.push(k);
      }
      // Sorted, so the result does not depend on the order the store lists its keys in.
      return toHeap('=' + JSON.stringify(keys.sort()));
    }
    return 0;
  } catch (e) {
    return toHeap('!' + (e && e.message ? e.message : String(e)));
  }
});

namespace zelmora::wasm {
namespace {

class BrowserClientStore final : public storage::ClientStore {
 public:
  BrowserClientStore() { zelmora_js_kv_init(); }

  std::optional<std::string> get(std::string_view key) override {
    return call(0, key, {}, "leer");
  }

  void set(std::string_view key, std::string_view value) override { call(1, key, value, "guardar"); }

  void remove(std::string_view key) override { call(2, key, {}, "borrar"); }

  std::vector<std::string> keysWithPrefix(std::string_view prefix) override {
    const auto text = call(3, prefix, {}, "leer");
    std::vector<std::string> keys;
    if (!text) return keys;
    for (const auto& k : storage::Json::parse(*text)) keys.push_back(k.get<std::string>());
    return keys;
  }

 private:
  static std::optional<std::string> call(int op, std::string_view key, std::string_view value,
                                         const char* action) {
    // A string_view need not end in a NUL, which UTF8ToString reads up to; these copies supply it.
    const std::string k(key), v(value);
    char* raw = zelmora_js_kv_call(op, k.c_str(), v.c_str());
    if (raw == nullptr) return std::nullopt;
    // Copied and freed before the mark is examined, so the throw below leaks nothing.
    std::string text(raw);
    std::free(raw);
    if (!text.empty() && text[0] == '!') {
      throw storage::ClientStoreError(std::string("No se pudo ") + action +
                                      " en el almacén del navegador: " + text.substr(1));
    }
    return text.substr(1);
  }
};

}  // namespace

std::unique_ptr<storage::ClientStore> openBrowserClientStore() {
  return std::make_unique<BrowserClientStore>();
}

}  // namespace zelmora::wasm
